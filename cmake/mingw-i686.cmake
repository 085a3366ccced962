# Toolchain for the 32-bit Windows build, cross-compiled on Debian with
# MinGW-w64 (gcc-mingw-w64-i686, g++-mingw-w64-i686, binutils-mingw-w64-i686):
#   cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR x86)
set(VELQUOR_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
