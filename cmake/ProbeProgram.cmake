include(${CMAKE_CURRENT_LIST_DIR}/VersionResource.cmake)

# qp_probe_program(<Name> BODY <source> ENTRY <source> ENTRY_POINT <symbol>
#                  DESCRIPTION <text> LIBRARIES <library>...)
#
# A probe program image, <Name>.exe: its own entry point, no C runtime, a
# console program, with a version resource whose file description is
# <text>. The program body carries line information (the failure reports
# name its lines); the entry point is support code and carries
# none. The libraries bring no compile options, so each source gets exactly
# the options named here.
function(qp_probe_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BODY;ENTRY;ENTRY_POINT;DESCRIPTION" "LIBRARIES")

  add_executable(${name} ${arg_BODY} ${arg_ENTRY})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE qp_compile_flags qp_freestanding_code ${arg_LIBRARIES}
    qp_freestanding_image)
  # The body unoptimised (a source option comes after the target's -O2):
  # each statement's code stays in source order, so the return addresses
  # after the I/O checks and after the call of FNORM (fnorm) lie on the line
  # of the statement they belong to.
  set_source_files_properties(${arg_BODY} PROPERTIES COMPILE_OPTIONS "${QP_WITH_LINES};-O0")
  set_source_files_properties(${arg_ENTRY} PROPERTIES COMPILE_OPTIONS "${QP_WITHOUT_LINES}")
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name} SUFFIX .exe)
  target_link_options(${name} PRIVATE -Wl,--subsystem,console -Wl,-e,${arg_ENTRY_POINT})
  qp_link_map(${name})
  qp_version_resource(${name} "${arg_DESCRIPTION}")
endfunction()
