# The core's walk paths, read from core/dispatch/walk_path_list.h: one row a
# line, "  X(kEnumerator, name, features, Operations) \" or, for a certified
# path, "  C(kEnumerator, name, features, Operations, kExactPath) \". Any
# line but a comment or a #define that mentions a row and does not have
# exactly that form stops the configuration, so that a reflowed or mistyped
# row cannot silently drop a path.

# Reads the rows into qp_walk_path_list_* variables of the caller: names
# (every path's, in the list's order), and for each lane path <name>:
# ops_<name> (its operations type), exact_<name> (the name of the exact lane
# path its steps fall back to, its own name for an exact lane path), and
# test_<name>, TRUE for a test path (a row of UTRAPEZE_TEST_WALK_PATHS).
# Only the rows of the build's instruction set (QP_ISA, cmake/Flags.cmake)
# count: those outside any #if, and those of its branch of
# "#if defined(__aarch64__)" ... #else (x86-64) ... #endif; the other
# branch's rows are read and checked all the same.
macro(qp_read_walk_path_list)
  set(qp_walk_list_file ${PROJECT_SOURCE_DIR}/core/dispatch/walk_path_list.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qp_walk_list_file})
  # Lines as a CMake list: a backslash would escape the separator that
  # follows it, so it is spelled out first (and semicolons with it).
  file(READ ${qp_walk_list_file} qp_walk_text)
  string(REPLACE ";" "<semicolon>" qp_walk_text "${qp_walk_text}")
  string(REPLACE "\\" "<backslash>" qp_walk_text "${qp_walk_text}")
  string(REPLACE "\n" ";" qp_walk_lines "${qp_walk_text}")
  set(qp_walk_row_pattern "^  ([XC])\\((k[A-Za-z0-9]+), ([a-z0-9_]+), ([A-Za-z0-9_ |]+), "
      "([A-Z][A-Za-z0-9]*Ops|-)(, (k[A-Za-z0-9]+))?\\) <backslash>$")
  string(CONCAT qp_walk_row_pattern ${qp_walk_row_pattern})
  set(qp_walk_path_list_names "")
  set(qp_walk_certified "")
  set(qp_walk_in_tests FALSE)
  set(qp_walk_isa x86_64)
  if(DEFINED QP_ISA)
    set(qp_walk_isa ${QP_ISA})
  endif()
  set(qp_walk_branch both)
  set(qp_walk_every_name "")
  foreach(qp_walk_line IN LISTS qp_walk_lines)
    if(qp_walk_line MATCHES "^#if defined\\(__aarch64__\\)")
      set(qp_walk_branch aarch64)
    elseif(qp_walk_line MATCHES "^#else" AND qp_walk_branch STREQUAL "aarch64")
      set(qp_walk_branch x86_64)
    elseif(qp_walk_line MATCHES "^#endif" AND NOT qp_walk_branch STREQUAL "both")
      set(qp_walk_branch both)
    endif()
    if(qp_walk_line MATCHES "^#define ")
      string(FIND "${qp_walk_line}" "#define UTRAPEZE_TEST_WALK_PATHS(" qp_walk_at)
      if(qp_walk_at EQUAL 0)
        set(qp_walk_in_tests TRUE)
      else()
        set(qp_walk_in_tests FALSE)
      endif()
    endif()
    if(qp_walk_line MATCHES "[XC]\\(" AND NOT qp_walk_line MATCHES "^(#define |//)")
      set(qp_walk_row_ok FALSE)
      if(qp_walk_line MATCHES "${qp_walk_row_pattern}")
        if("${CMAKE_MATCH_1}" STREQUAL "C" AND NOT "${CMAKE_MATCH_7}" STREQUAL "" OR
           "${CMAKE_MATCH_1}" STREQUAL "X" AND "${CMAKE_MATCH_7}" STREQUAL "")
          set(qp_walk_row_ok TRUE)
        endif()
      endif()
      if(NOT qp_walk_row_ok)
        message(FATAL_ERROR "core/dispatch/walk_path_list.h: a row not of the form "
                "'  X(kEnumerator, name, features, Operations) \\' or "
                "'  C(kEnumerator, name, features, Operations, kExactPath) \\': ${qp_walk_line}")
      endif()
      set(qp_walk_name ${CMAKE_MATCH_3})
      if(qp_walk_name IN_LIST qp_walk_every_name)
        message(FATAL_ERROR "core/dispatch/walk_path_list.h: the path name ${qp_walk_name} twice")
      endif()
      list(APPEND qp_walk_every_name ${qp_walk_name})
      if(NOT qp_walk_branch STREQUAL "both" AND NOT qp_walk_branch STREQUAL qp_walk_isa)
        continue() # another instruction set's row
      endif()
      list(APPEND qp_walk_path_list_names ${qp_walk_name})
      set(qp_walk_name_of_${CMAKE_MATCH_2} ${qp_walk_name})
      set(qp_walk_path_list_ops_${qp_walk_name} ${CMAKE_MATCH_5})
      set(qp_walk_path_list_exact_${qp_walk_name} ${qp_walk_name})
      set(qp_walk_path_list_test_${qp_walk_name} ${qp_walk_in_tests})
      set(qp_walk_path_list_enum_${qp_walk_name} ${CMAKE_MATCH_2})
      if("${CMAKE_MATCH_1}" STREQUAL "C")
        list(APPEND qp_walk_certified "${qp_walk_name}:${CMAKE_MATCH_7}")
      endif()
    endif()
  endforeach()
  foreach(qp_walk_pair IN LISTS qp_walk_certified)
    string(REPLACE ":" ";" qp_walk_pair "${qp_walk_pair}")
    list(GET qp_walk_pair 0 qp_walk_name)
    list(GET qp_walk_pair 1 qp_walk_exact)
    if(NOT DEFINED qp_walk_name_of_${qp_walk_exact})
      message(FATAL_ERROR "core/dispatch/walk_path_list.h: ${qp_walk_name}'s exact path "
              "${qp_walk_exact} has no row")
    endif()
    set(qp_walk_path_list_exact_${qp_walk_name} ${qp_walk_name_of_${qp_walk_exact}})
  endforeach()
  list(LENGTH qp_walk_path_list_names qp_walk_count)
  if(qp_walk_count LESS 2)
    message(FATAL_ERROR "core/dispatch/walk_path_list.h: fewer than two walk paths read")
  endif()
endmacro()

# The names of every walk path, in the list's order.
function(qp_walk_path_names out_var)
  qp_read_walk_path_list()
  set(${out_var} ${qp_walk_path_list_names} PARENT_SCOPE)
endfunction()

# The names of the lane paths (every path but the plain walk) and of the
# certified ones among them, in the list's order.
function(qp_walk_path_kinds lanes_var certified_var)
  qp_read_walk_path_list()
  set(lanes "")
  set(certified "")
  foreach(name IN LISTS qp_walk_path_list_names)
    if(NOT qp_walk_path_list_ops_${name} STREQUAL "-")
      list(APPEND lanes ${name})
      if(NOT qp_walk_path_list_exact_${name} STREQUAL name)
        list(APPEND certified ${name})
      endif()
    endif()
  endforeach()
  set(${lanes_var} ${lanes} PARENT_SCOPE)
  set(${certified_var} ${certified} PARENT_SCOPE)
endfunction()

# The header of an operations type: core/lanes/ops_<name>.h, its name in
# lower case without "Ops", words joined by "_" (Avx512DqOps: ops_avx512_dq.h).
function(qp_walk_ops_header ops out_var)
  string(REGEX REPLACE "Ops$" "" stem "${ops}")
  string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1_\\2" stem "${stem}")
  string(TOLOWER "${stem}" stem)
  set(${out_var} "core/lanes/ops_${stem}.h" PARENT_SCOPE)
endfunction()

# Writes each lane path's translation unit into out_dir, from
# core/dispatch/lane_path.cpp.in (an exact lane path) or certified_path.cpp.in
# (a certified one), and sets shipped_var to the shipped paths' and test_var
# to the test paths' (with their registrations, test_path_registration.cpp.in).
function(qp_walk_path_sources out_dir shipped_var test_var)
  qp_read_walk_path_list()
  set(shipped "")
  set(tests "")
  foreach(NAME IN LISTS qp_walk_path_list_names)
    set(OPS ${qp_walk_path_list_ops_${NAME}})
    if(OPS STREQUAL "-")
      continue() # the plain walk
    endif()
    if(qp_walk_path_list_test_${NAME} AND QP_PYTHON_MODULE_ONLY)
      continue() # only the tests build the test paths
    endif()
    set(EXACT ${qp_walk_path_list_exact_${NAME}})
    set(ENUMERATOR ${qp_walk_path_list_enum_${NAME}})
    qp_walk_ops_header(${OPS} OPS_HEADER)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${OPS_HEADER})
      message(FATAL_ERROR "core/dispatch/walk_path_list.h: ${NAME}'s operations ${OPS} need "
              "their header ${OPS_HEADER}")
    endif()
    if(EXACT STREQUAL NAME)
      set(template ${PROJECT_SOURCE_DIR}/core/dispatch/lane_path.cpp.in)
    else()
      set(template ${PROJECT_SOURCE_DIR}/core/dispatch/certified_path.cpp.in)
    endif()
    configure_file(${template} ${out_dir}/walk_${NAME}.cpp @ONLY)
    if(qp_walk_path_list_test_${NAME})
      configure_file(${PROJECT_SOURCE_DIR}/core/dispatch/test_path_registration.cpp.in
                     ${out_dir}/register_${NAME}.cpp @ONLY)
      list(APPEND tests ${out_dir}/walk_${NAME}.cpp ${out_dir}/register_${NAME}.cpp)
    else()
      list(APPEND shipped ${out_dir}/walk_${NAME}.cpp)
    endif()
  endforeach()
  set(${shipped_var} ${shipped} PARENT_SCOPE)
  set(${test_var} ${tests} PARENT_SCOPE)
endfunction()

# Writes each shipped lane path's density sweep for the benchmarks into
# out_dir, from bench/density_sweep_path.cpp.in, and sets out_var to their
# list (the test paths have none: the benchmarks measure what ships).
function(qp_density_sweep_sources out_dir out_var)
  qp_read_walk_path_list()
  set(sources "")
  foreach(NAME IN LISTS qp_walk_path_list_names)
    set(OPS ${qp_walk_path_list_ops_${NAME}})
    if(OPS STREQUAL "-" OR qp_walk_path_list_test_${NAME})
      continue()
    endif()
    set(ENUMERATOR ${qp_walk_path_list_enum_${NAME}})
    qp_walk_ops_header(${OPS} OPS_HEADER)
    configure_file(${PROJECT_SOURCE_DIR}/bench/density_sweep_path.cpp.in
                   ${out_dir}/density_sweep_${NAME}.cpp @ONLY)
    list(APPEND sources ${out_dir}/density_sweep_${NAME}.cpp)
  endforeach()
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()
