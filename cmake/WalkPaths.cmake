# The core's walk paths, read from core/dispatch/walk_path_list.h: one row a line,
# "  X(kEnumerator, name, features) \". Any line but a comment or a #define
# that mentions a row and does not have exactly that form stops the
# configuration, so that a reflowed or mistyped row cannot silently drop a
# path.
#
# qp_walk_path_names(<out_var> [<instruction set>])
#
# The names of the paths of one instruction set, x86_64 (the default) or
# aarch64: the plain walk's row, which every build has, and the lane rows of
# that instruction set's branch of the list (the rows under
# "#if defined(__aarch64__)" are AArch64's, those under its #else x86-64's).
function(qp_walk_path_names out_var)
  set(isa x86_64)
  if(ARGC GREATER 1)
    set(isa ${ARGV1})
  endif()
  if(NOT isa MATCHES "^(x86_64|aarch64)$")
    message(FATAL_ERROR "qp_walk_path_names: x86_64 or aarch64, not '${isa}'")
  endif()
  set(list_file ${PROJECT_SOURCE_DIR}/core/dispatch/walk_path_list.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  # Lines as a CMake list: a backslash would escape the separator that
  # follows it, so it is spelled out first (and semicolons with it).
  file(READ ${list_file} text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "\\" "<backslash>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(row_pattern "^  X\\((k[A-Za-z0-9]+), ([a-z0-9_]+), ([A-Za-z0-9_ |]+)\\) <backslash>$")
  set(all_names "")
  set(names "")
  set(x86_64_count 0)
  set(branch both)
  foreach(line IN LISTS lines)
    if(line MATCHES "^#if defined\\(__aarch64__\\)")
      set(branch aarch64)
    elseif(line MATCHES "^#else" AND branch STREQUAL "aarch64")
      set(branch x86_64)
    elseif(line MATCHES "^#endif" AND NOT branch STREQUAL "both")
      set(branch both)
    elseif(line MATCHES "X\\(" AND NOT line MATCHES "^(#define |//)")
      if(NOT line MATCHES "${row_pattern}")
        message(FATAL_ERROR "core/dispatch/walk_path_list.h: a row not of the form "
                            "'  X(kEnumerator, name, features) \\': ${line}")
      endif()
      if(CMAKE_MATCH_2 IN_LIST all_names)
        message(FATAL_ERROR "core/dispatch/walk_path_list.h: the path name ${CMAKE_MATCH_2} twice")
      endif()
      list(APPEND all_names ${CMAKE_MATCH_2})
      if(NOT branch STREQUAL "aarch64")
        math(EXPR x86_64_count "${x86_64_count} + 1")
      endif()
      if(branch STREQUAL "both" OR branch STREQUAL isa)
        list(APPEND names ${CMAKE_MATCH_2})
      endif()
    endif()
  endforeach()
  if(x86_64_count LESS 2)
    message(FATAL_ERROR "core/dispatch/walk_path_list.h: fewer than two x86-64 walk paths read")
  endif()
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()

# qp_other_walk_path_names(<out_var> <instruction set>)
#
# The lane paths of every instruction set but the given one: their files
# (walk_<name>.cpp, lane_densities_<name>.cpp) stay out of a build
# for that instruction set.
function(qp_other_walk_path_names out_var isa)
  set(others "")
  foreach(other IN ITEMS x86_64 aarch64)
    if(NOT other STREQUAL isa)
      qp_walk_path_names(other_names ${other})
      list(REMOVE_ITEM other_names plain)
      list(APPEND others ${other_names})
    endif()
  endforeach()
  set(${out_var} ${others} PARENT_SCOPE)
endfunction()
