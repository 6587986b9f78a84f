# qp_probe_program(<Name> BODY <source> ENTRY <source> ENTRY_POINT <symbol>
#                  LIBRARIES <library>...)
#
# A probe program image, <Name>.exe: its own entry point, no C runtime, a
# console program. The program body carries debug information (the failure
# reports name its lines); the entry point is runtime support and carries
# none. Both are object libraries that take only include paths and flags,
# not the libraries' usage requirements, so that the runtime's -g0 does not
# reach the body. The object libraries are <name>_body and <name>_entry
# (<name> in lower case).
function(qp_probe_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BODY;ENTRY;ENTRY_POINT" "LIBRARIES")
  string(TOLOWER ${name} base)

  add_library(${base}_body OBJECT ${arg_BODY})
  target_include_directories(${base}_body PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${base}_body PRIVATE qp_numeric_flags qp_own_debug_info qp_freestanding)
  # Unoptimised (a source option comes after the shared -O2): each
  # statement's code stays in source order, so the return addresses after
  # the I/O checks and after the call of FNORM (fnorm) lie on the
  # line of the statement they belong to.
  set_source_files_properties(${arg_BODY} PROPERTIES COMPILE_OPTIONS -O0)

  add_library(${base}_entry OBJECT ${arg_ENTRY})
  target_include_directories(${base}_entry PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${base}_entry PRIVATE qp_numeric_flags qp_runtime_no_debug_info
    qp_freestanding)

  add_executable(${name} $<TARGET_OBJECTS:${base}_body> $<TARGET_OBJECTS:${base}_entry>)
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name} SUFFIX .exe)
  target_link_options(${name} PRIVATE -Wl,--subsystem,console -Wl,-e,${arg_ENTRY_POINT})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} qp_freestanding)
endfunction()
