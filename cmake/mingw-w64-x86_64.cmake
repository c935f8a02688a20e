# Cross-compiling the platform layer and its tests for 64-bit Windows with
# Debian's MinGW-w64 (g++-mingw-w64-x86-64): the Windows program's toolchain,
# with programs linked statically so that they run under Wine without the
# MinGW runtime DLLs beside them.
include("${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/toolchain.cmake")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
