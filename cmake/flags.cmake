# Floating point: no fast-math, no contraction (the flags of
# cmake/mexfunctions.txt, which every build shares), float and double on SSE
# so that only the x87 unit carries extended precision. Compilers only: the
# Windows build also runs resource scripts through windres.
set(compilers "$<COMPILE_LANGUAGE:C,CXX>")
add_compile_options("$<${compilers}:-Wall;-Wextra;${VELQUOR_MEX_FLAGS}>")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$" OR CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_options("$<${compilers}:-msse2;-mfpmath=sse>")
endif()

# AddressSanitizer and UndefinedBehaviorSanitizer over everything built here:
# the deliverables, the host emulation and the tests. Any finding ends the
# program with an error (no recovery), so CTest sees it as a failure.
if(VELQUOR_SANITIZE)
  set(VELQUOR_SANITIZER_FLAGS
    -fsanitize=address,undefined,float-cast-overflow
    -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  add_compile_options(${VELQUOR_SANITIZER_FLAGS})
  add_link_options(${VELQUOR_SANITIZER_FLAGS})
endif()
# libFuzzer's coverage in every module; its runtime comes with the fuzzing
# program alone.
if(VELQUOR_LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
