# Reads cmake/mexfunctions.txt, the list of the MEX-functions that every
# build shares, into
#   VELQUOR_MEX_FLAGS, VELQUOR_RELEASE_FLAGS,
#   VELQUOR_MODULE_FLAGS                       compiler flags (lists)
#   MEX_INCLUDES                               header folders, absolute
#   VELQUOR_MEX_FUNCTIONS                      the names, in the list's order
#   VELQUOR_MEX_<name>                         the sources of one, absolute
#   VELQUOR_MEX_<name>_NEEDS                   the libraries it needs
set(VELQUOR_MEX_LIST ${CMAKE_SOURCE_DIR}/cmake/mexfunctions.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VELQUOR_MEX_LIST})
file(STRINGS ${VELQUOR_MEX_LIST} lines REGEX "^[a-z]")
set(VELQUOR_MEX_FUNCTIONS)
foreach(line ${lines})
  if(NOT line MATCHES "^([a-z]+)( ([a-z0-9_]+))? = (.*)$")
    message(FATAL_ERROR "${VELQUOR_MEX_LIST}: cannot read the line \"${line}\"")
  endif()
  set(key ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_3})
  separate_arguments(values UNIX_COMMAND "${CMAKE_MATCH_4}")
  if(key STREQUAL "flags")
    set(VELQUOR_MEX_FLAGS ${values})
  elseif(key STREQUAL "release")
    set(VELQUOR_RELEASE_FLAGS ${values})
  elseif(key STREQUAL "module")
    set(VELQUOR_MODULE_FLAGS ${values})
  elseif(key STREQUAL "include")
    list(TRANSFORM values PREPEND ${CMAKE_SOURCE_DIR}/)
    set(MEX_INCLUDES ${values})
  elseif(key STREQUAL "mex" AND name)
    list(APPEND VELQUOR_MEX_FUNCTIONS ${name})
    list(TRANSFORM values PREPEND ${CMAKE_SOURCE_DIR}/)
    set(VELQUOR_MEX_${name} ${values})
  elseif(key STREQUAL "needs" AND name)
    set(VELQUOR_MEX_${name}_NEEDS ${values})
  else()
    message(FATAL_ERROR "${VELQUOR_MEX_LIST}: unknown key in \"${line}\"")
  endif()
endforeach()
# A Release build optimises as the list says, whatever CMake's default.
string(REPLACE ";" " " CMAKE_CXX_FLAGS_RELEASE "${VELQUOR_RELEASE_FLAGS}")
