# Compile and link settings of the project's targets. Each setting is an
# INTERFACE target that a target links PRIVATE, so that it applies to that
# target's own sources and reaches no other target through a library's usage
# requirements: what a compile unit gets never depends on the order in which
# flags of several libraries land on its command line.

# Numerics: binary64, round-to-nearest, one rounding per operation. No FMA
# contraction (GCC contracts a*b + c by default wherever the target has a
# fused multiply-add, as every AArch64 CPU has), no fast-math, and on x86-64
# SSE2 for every floating-point operation (AArch64 has only its one FP unit).
# The instruction set the build is for: x86_64 or aarch64.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(QP_ISA aarch64)
else()
  set(QP_ISA x86_64)
endif()
set(QP_NUMERIC_OPTIONS -ffp-contract=off -fno-fast-math)
if(QP_ISA STREQUAL "x86_64")
  list(APPEND QP_NUMERIC_OPTIONS -msse2 -mfpmath=sse)
endif()
add_library(qp_numeric_flags INTERFACE)
target_compile_options(qp_numeric_flags INTERFACE ${QP_NUMERIC_OPTIONS})
# Operations may trap (the probe programs unmask invalid, zero-divide and
# overflow), so the compiler must not add any: GCC's default
# (-ftrapping-math), which Clang only keeps with this option. Without it
# Clang converts a double to int with the packed cvttpd2dq, whose unused
# upper lane may hold any value and raise invalid.
target_compile_options(qp_numeric_flags INTERFACE
  $<$<CXX_COMPILER_ID:Clang>:-ffp-exception-behavior=maytrap>)

# Optimised code that keeps the frame register as the frame link: the plain
# run-time error report walks the saved frame links.
set(QP_OPTIMISE_OPTIONS -O2 -fno-omit-frame-pointer)
add_library(qp_optimise_with_frame_pointer INTERFACE)
target_compile_options(qp_optimise_with_frame_pointer INTERFACE ${QP_OPTIMISE_OPTIONS})

add_library(qp_warnings_are_errors INTERFACE)
target_compile_options(qp_warnings_are_errors INTERFACE -Wall -Wextra -Wpedantic -Werror)

# Line information: the system's own code carries debug information (routine
# ranges and line tables) that the failure reports read back from the module
# file; one DWARF version is pinned so that the reader supports exactly what
# the build writes. Support code (the console, the failure road, the runtime
# and start-up) carries none, so its addresses give address-only back-trace
# lines. The same options go to single sources of an image
# (qp_probe_program), hence the lists; so do they, with the numeric and
# optimisation lists above, to the commands that build a test module with
# the cross compiler outside any target (tests/debug_info).
set(QP_WITH_LINES -gdwarf-4)
set(QP_WITHOUT_LINES -g0)
add_library(qp_with_lines INTERFACE)
target_compile_options(qp_with_lines INTERFACE ${QP_WITH_LINES})
add_library(qp_without_lines INTERFACE)
target_compile_options(qp_without_lines INTERFACE ${QP_WITHOUT_LINES})

# The sanitizer build: ASan and UBSan in every compile unit and program of
# the project, any finding fatal.
option(QP_SANITIZE "Build native tests with ASan/UBSan (and libFuzzer targets with clang)" OFF)
add_library(qp_sanitizers INTERFACE)
if(QP_SANITIZE AND NOT WIN32)
  target_compile_options(qp_sanitizers INTERFACE -fsanitize=address,undefined
    -fno-sanitize-recover=all)
  target_link_options(qp_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

# Source paths in debug information: the shipped images carry debug
# information, which names source folders relative to the source tree (and
# the build tree when that lies outside), never the build machine's paths.
# The failure reports name files only.
add_library(qp_source_prefix_map INTERFACE)
if(WIN32)
  target_compile_options(qp_source_prefix_map INTERFACE
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${PROJECT_BINARY_DIR}" binary_dir_in_source)
  if(NOT binary_dir_in_source)
    target_compile_options(qp_source_prefix_map INTERFACE
      -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
  endif()
endif()

# What every compile unit of the project is built with: the numerics, the
# optimisation with the frame link, warnings as errors, the sanitizers of
# the sanitizer build and the source prefix map of the Windows build.
add_library(qp_compile_flags INTERFACE)
target_link_libraries(qp_compile_flags INTERFACE qp_numeric_flags qp_optimise_with_frame_pointer
  qp_warnings_are_errors qp_sanitizers qp_source_prefix_map)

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
  # Code for images without the C runtime: no C++ exceptions or run-time type
  # information, no stack protector, no library calls in place of built-ins.
  add_library(qp_freestanding_code INTERFACE)
  target_compile_options(qp_freestanding_code INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti> -fno-stack-protector
    -fno-builtin -ffreestanding)

  # An image (program or library) with the system's own entry point and no C
  # runtime start-up; linked by the image targets only.
  add_library(qp_freestanding_image INTERFACE)
  target_link_options(qp_freestanding_image INTERFACE -nostdlib -nostartfiles
    -Wl,--no-insert-timestamp)
  target_link_libraries(qp_freestanding_image INTERFACE kernel32 ntdll gcc)

  # qp_link_map(<target>)
  #
  # The linker writes <image file>.map, its record of every object it took;
  # the line-information test reads it.
  function(qp_link_map target)
    target_link_options(${target} PRIVATE "-Wl,-Map,$<TARGET_FILE:${target}>.map")
  endfunction()
endif()

# qp_system_code(<target> WITH_LINES|WITHOUT_LINES)
#
# The compile options of a library of the system's own code, PRIVATE on
# <target>: the project's compile flags, on Windows the freestanding code
# options, and its line information.
function(qp_system_code target lines)
  if(lines STREQUAL "WITH_LINES")
    target_link_libraries(${target} PRIVATE qp_with_lines)
  elseif(lines STREQUAL "WITHOUT_LINES")
    target_link_libraries(${target} PRIVATE qp_without_lines)
  else()
    message(FATAL_ERROR "qp_system_code: WITH_LINES or WITHOUT_LINES, not '${lines}'")
  endif()
  target_link_libraries(${target} PRIVATE qp_compile_flags)
  if(WIN32)
    target_link_libraries(${target} PRIVATE qp_freestanding_code)
  endif()
endfunction()
