# Compile settings shared by every target of the project.
#
# Numerics: binary64, round-to-nearest, one rounding per operation. No FMA
# contraction, no fast-math, SSE2 for every floating-point operation.
add_library(qp_numeric_flags INTERFACE)
target_compile_options(qp_numeric_flags INTERFACE
  -O2 -ffp-contract=off -fno-fast-math
  -msse2 -mfpmath=sse -fno-omit-frame-pointer
  -Wall -Wextra -Wpedantic -Werror)

# The system's own sources carry debug information (routine ranges and line
# tables) that the failure reports read back from the module file. One DWARF
# version is pinned so that the reader supports exactly what the build writes.
add_library(qp_own_debug_info INTERFACE)
target_compile_options(qp_own_debug_info INTERFACE -gdwarf-4)

# Runtime support (streams, failure road, start-up) carries no line
# information, so its addresses give address-only back-trace lines.
add_library(qp_runtime_no_debug_info INTERFACE)
target_compile_options(qp_runtime_no_debug_info INTERFACE -g0)

option(QP_SANITIZE "Build native tests with ASan/UBSan (and libFuzzer targets with clang)" OFF)
if(QP_SANITIZE AND NOT WIN32)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# Coverage that guides the fuzz targets. The libraries that a fuzz target
# tests link this privately, so that their own code carries libFuzzer's
# edge counters and comparison hooks (in the sanitizer build with clang;
# elsewhere it adds nothing). Programs other than fuzz targets get the
# hooks' default, empty definitions from the sanitizer runtime.
add_library(qp_fuzz_coverage INTERFACE)
if(QP_SANITIZE AND NOT WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(qp_fuzz_coverage INTERFACE -fsanitize=fuzzer-no-link)
endif()

if(WIN32)
  # The shipped images carry debug information: it names source folders
  # relative to the source tree (and the build tree when that lies outside),
  # never the build machine's paths. The failure reports name files only.
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${PROJECT_BINARY_DIR}" binary_dir_in_source)
  if(NOT binary_dir_in_source)
    add_compile_options(-ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
  endif()

  # Images with the system's own entry point and no C runtime start-up.
  add_library(qp_freestanding INTERFACE)
  target_compile_options(qp_freestanding INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti> -fno-stack-protector
    -fno-builtin -ffreestanding)
  target_link_options(qp_freestanding INTERFACE -nostdlib -nostartfiles
    -Wl,--no-insert-timestamp)
  target_link_libraries(qp_freestanding INTERFACE kernel32 ntdll gcc)
endif()
