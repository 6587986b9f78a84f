# libFuzzer targets of the sanitizer build (clang). A target named NAME is
# tests/<subsystem>/fuzz/NAME.cpp, linked with the libraries it tests, which
# carry the coverage instrumentation (qp_fuzz_coverage); its seed corpus is
# tests/<subsystem>/fuzz/corpus/NAME/. ctest runs it briefly through
# scripts/fuzz.sh, from a fresh copy of that corpus, with the same limits and
# the same verdict as the long runs.
set(QP_FUZZ_SECONDS 20 CACHE STRING "Seconds of each fuzz target's run under ctest")

function(qp_add_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBRARIES")
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}.cpp)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE qp_compile_flags ${arg_LIBRARIES})
  add_test(NAME ${name}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz.sh ${QP_FUZZ_SECONDS} ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QP_FUZZ_BUILD=${CMAKE_BINARY_DIR};QP_FUZZ_OUT=${CMAKE_BINARY_DIR}/fuzz"
    TIMEOUT 300)
endfunction()
