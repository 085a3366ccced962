# How a deliverable is built for each host. Everything but mexFunction is
# hidden; on Linux a version script makes sure of it, on Windows a .def file
# exports it alone, under the name the ABI gives it (cmake/windows.cmake).
set(MEX_EXPORTS_MAP ${CMAKE_SOURCE_DIR}/mexhost/exports.map)

function(velquor_mex_common target)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    LINK_DEPENDS ${MEX_EXPORTS_MAP})
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${VELQUOR_MODULE_FLAGS}>")
  target_include_directories(${target} PRIVATE ${MEX_INCLUDES})
  target_link_options(${target} PRIVATE -Wl,--version-script=${MEX_EXPORTS_MAP})
  # With clang's sanitizers the runtime lives in the executable, so a module
  # has undefined references to it.
  if(NOT (VELQUOR_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# Flavour for the host emulation: <name>.mexemu in build/emu, linked against
# the emulation as a real deliverable is linked against libmx and libmex.
function(velquor_emulated_mex name)
  add_library(${name}_emu MODULE ${ARGN})
  velquor_mex_common(${name}_emu)
  set_target_properties(${name}_emu PROPERTIES
    OUTPUT_NAME ${name} SUFFIX ".mexemu"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/emu)
  target_link_libraries(${name}_emu PRIVATE mexemu)
endfunction()

function(velquor_octave_setup)
  execute_process(COMMAND ${MKOCTFILE} -p OCTINCLUDEDIR OUTPUT_VARIABLE inc OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${MKOCTFILE} -p OCTLIBDIR OUTPUT_VARIABLE libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(OCTAVE_INCLUDE_DIR ${inc} PARENT_SCOPE)
  set(OCTAVE_LIB_DIR ${libdir} PARENT_SCOPE)
endfunction()

# Flavour for GNU Octave: <name>.mex in build/octave, with its help file
# <name>/<name>.m (comments only) beside it; the host runs the .mex and reads
# the help from the .m.
function(velquor_octave_mex name)
  configure_file(${CMAKE_SOURCE_DIR}/${name}/${name}.m ${CMAKE_BINARY_DIR}/octave/${name}.m COPYONLY)
  add_library(${name}_octave MODULE ${ARGN})
  velquor_mex_common(${name}_octave)
  set_target_properties(${name}_octave PROPERTIES
    OUTPUT_NAME ${name} SUFFIX ".mex"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/octave)
  target_compile_definitions(${name}_octave PRIVATE MEXHOST_OCTAVE)
  target_include_directories(${name}_octave SYSTEM PRIVATE ${OCTAVE_INCLUDE_DIR} ${OCTAVE_INCLUDE_DIR}/..)
  target_link_directories(${name}_octave PRIVATE ${OCTAVE_LIB_DIR})
  target_link_libraries(${name}_octave PRIVATE octinterp octave)
endfunction()

# Flavour for Windows: <name>.dll (32-bit) or <name>.mexw64 (64-bit) in the
# given folder, importing the host operations from libmx.dll and libmex.dll
# and exporting nothing but the entry point (cmake/windows.cmake names it).
# Resource scripts go in with the sources; MEX_FILE_NAME gives them the
# file's own name (unquoted: windres would drop the quotes on its way to the
# preprocessor).
function(velquor_windows_mex name folder)
  set(target ${name}_${VELQUOR_WINDOWS_FLAVOUR})
  add_library(${target} MODULE ${ARGN} ${MEX_EXPORTS_DEF})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name} PREFIX "" SUFFIX ${MEX_WINDOWS_SUFFIX}
    LIBRARY_OUTPUT_DIRECTORY ${folder})
  target_include_directories(${target} PRIVATE ${MEX_INCLUDES})
  target_compile_definitions(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:MEX_FILE_NAME=${name}${MEX_WINDOWS_SUFFIX}>)
  # -s: a release DLL carries no symbol table.
  target_link_options(${target} PRIVATE -Wl,--no-undefined -s)
  target_link_libraries(${target} PRIVATE mexhost_imports)
endfunction()
