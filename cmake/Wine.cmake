# Windows test executables run under Wine when cross-compiling on Linux,
# through the runner that tells Wine's lost runs from the programs' own
# failures (tests/support/wine_test_run.py). The binutils of the cross
# toolchain are the independent readers that the structure and back-trace
# tests compare against.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(NOT CMAKE_HOST_WIN32)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${Python3_EXECUTABLE}
    ${PROJECT_SOURCE_DIR}/tests/support/wine_test_run.py)
  set(QP_OBJDUMP x86_64-w64-mingw32-objdump)
  set(QP_ADDR2LINE x86_64-w64-mingw32-addr2line)
endif()
