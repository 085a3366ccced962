# The Windows builds, 32-bit (cmake/mingw-i686.cmake) and 64-bit
# (cmake/mingw-x86_64.cmake): runtime linking, the import libraries of the
# host's libmx.dll and libmex.dll, and Wine to run the tests.
enable_language(RC)

# What differs between the two Windows ABIs, all here: the file the host
# loads, the name under which its loader looks the entry point up (32-bit C
# names carry a leading underscore, x64 names none), and the Wine prefix's
# architecture.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VELQUOR_WINDOWS_FLAVOUR win64)
  set(MEX_WINDOWS_SUFFIX .mexw64)
  set(MEX_ENTRY_SYMBOL mexFunction)
else()
  set(VELQUOR_WINDOWS_FLAVOUR win32)
  set(MEX_WINDOWS_SUFFIX .dll)
  set(MEX_ENTRY_SYMBOL _mexFunction)
endif()
# The one export of a deliverable, for the linker.
set(MEX_EXPORTS_DEF ${CMAKE_BINARY_DIR}/hostlibs/exports.def)
configure_file(${CMAKE_SOURCE_DIR}/mexhost/exports.def.in ${MEX_EXPORTS_DEF} @ONLY)

# The C and C++ support libraries (libgcc, libstdc++, MinGW's own) are linked
# in, so a DLL needs nothing beyond the host's libraries and Windows' own.
add_link_options(-static)

# Import libraries made by dlltool from our own lists of the host's names
# (mexhost/libmx.def, mexhost/libmex.def). No host library enters the build.
set(MEX_HOST_DEFS ${CMAKE_SOURCE_DIR}/mexhost/libmx.def ${CMAKE_SOURCE_DIR}/mexhost/libmex.def)
set(MEX_IMPORT_DIR ${CMAKE_BINARY_DIR}/hostlibs)
set(MEX_IMPORT_LIBS)
foreach(def ${MEX_HOST_DEFS})
  get_filename_component(lib ${def} NAME_WE)
  set(implib ${MEX_IMPORT_DIR}/${lib}.a)
  add_custom_command(OUTPUT ${implib}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MEX_IMPORT_DIR}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --output-lib ${implib}
    DEPENDS ${def}
    COMMENT "Import library of ${lib}.dll")
  list(APPEND MEX_IMPORT_LIBS ${implib})
endforeach()
add_custom_target(mexhost_import_libs DEPENDS ${MEX_IMPORT_LIBS})
add_library(mexhost_imports INTERFACE)
target_link_libraries(mexhost_imports INTERFACE ${MEX_IMPORT_LIBS})
add_dependencies(mexhost_imports mexhost_import_libs)

# The host names listed in one of those .def files.
function(velquor_host_names def out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  file(STRINGS ${def} lines)
  set(names)
  set(inExports OFF)
  foreach(line ${lines})
    string(STRIP "${line}" line)
    if(line STREQUAL "EXPORTS")
      set(inExports ON)
    elseif(inExports AND line MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      list(APPEND names ${line})
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Cross-built on Linux, the test programs run under Wine, in a prefix of
# their own inside the build.
if(VELQUOR_TESTS AND CMAKE_HOST_UNIX)
  find_program(WINE wine)
  if(NOT WINE)
    message(FATAL_ERROR "Wine not found: run scripts/install-deps.sh")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_SOURCE_DIR}/tests/wine_run.sh
      ${VELQUOR_WINDOWS_FLAVOUR} ${CMAKE_BINARY_DIR}/wineprefix)
  # Wine maps drive Z: to the root of the file system: the tests are given
  # the deliverables' paths in that form.
  set(VELQUOR_TEST_PATH_PREFIX "Z:")
endif()
