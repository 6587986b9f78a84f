# Windows test executables run under Wine when cross-compiling on Linux.
# The binutils of the cross toolchain are the independent readers that the
# structure and back-trace tests compare against.
if(NOT CMAKE_HOST_WIN32)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/scripts/wine-run")
  set(QP_OBJDUMP x86_64-w64-mingw32-objdump)
  set(QP_ADDR2LINE x86_64-w64-mingw32-addr2line)
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
