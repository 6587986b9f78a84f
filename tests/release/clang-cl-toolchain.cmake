# An MSVC-ABI toolchain made of Debian's LLVM: clang-cl compiles, lld-link
# links, llvm-rc and llvm-mt stand in for the resource compiler and the
# manifest tool. No Windows SDK and no C runtime is present, so CMake is told
# not to link a test program of its own; a host supplies its own entry point
# and kernel32 import library.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
find_program(CMAKE_C_COMPILER NAMES clang-cl-14 clang-cl REQUIRED)
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_C_COMPILER_WORKS TRUE)
find_program(CMAKE_LINKER NAMES lld-link lld-link-14 REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc llvm-rc-14 REQUIRED)
find_program(CMAKE_MT NAMES llvm-mt llvm-mt-14 REQUIRED)
