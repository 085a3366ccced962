# Floating point: no fast-math, no contraction, float and double on SSE so
# that only the x87 unit carries extended precision. Compilers only: the
# Windows build also runs resource scripts through windres.
set(compilers "$<COMPILE_LANGUAGE:C,CXX>")
add_compile_options("$<${compilers}:-Wall;-Wextra;-ffp-contract=off;-fno-math-errno>")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$" OR CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_options("$<${compilers}:-msse2;-mfpmath=sse>")
endif()
