# The core's walk paths, read from core/dispatch/walk_path_list.h: one row a line,
# "  X(kEnumerator, name, features) \". Any line but a comment or a #define
# that mentions a row and does not have exactly that form stops the
# configuration, so that a reflowed or mistyped row cannot silently drop a
# path.
function(qp_walk_path_names out_var)
  set(list_file ${PROJECT_SOURCE_DIR}/core/dispatch/walk_path_list.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  # Lines as a CMake list: a backslash would escape the separator that
  # follows it, so it is spelled out first (and semicolons with it).
  file(READ ${list_file} text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "\\" "<backslash>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(row_pattern "^  X\\((k[A-Za-z0-9]+), ([a-z0-9_]+), ([A-Za-z0-9_ |]+)\\) <backslash>$")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "X\\(" AND NOT line MATCHES "^(#define |//)")
      if(NOT line MATCHES "${row_pattern}")
        message(FATAL_ERROR "core/dispatch/walk_path_list.h: a row not of the form "
                            "'  X(kEnumerator, name, features) \\': ${line}")
      endif()
      if(CMAKE_MATCH_2 IN_LIST names)
        message(FATAL_ERROR "core/dispatch/walk_path_list.h: the path name ${CMAKE_MATCH_2} twice")
      endif()
      list(APPEND names ${CMAKE_MATCH_2})
    endif()
  endforeach()
  list(LENGTH names count)
  if(count LESS 2)
    message(FATAL_ERROR "core/dispatch/walk_path_list.h: fewer than two walk paths read")
  endif()
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()
