# qp_normlib_package(<config template> <library file> <link name>
#                    [LIBDIR <dir>] [INCLUDEDIR <dir>] [LOWER_CASE])
#
# Writes Normlib's CMake package (NormlibConfig.cmake from <config template>
# and its version file, which accepts any request of the same major version)
# and its pkg-config file normlib.pc (naming <library file>, linked as
# -l<link name>) into <current binary dir>/package, and installs them into
# <libdir>/cmake/Normlib and <libdir>/pkgconfig (component normlib); <libdir>
# and <includedir>, relative to the prefix, are lib and include unless
# given. LOWER_CASE adds normlib-config.cmake and its version file, so that
# find_package(normlib), the pkg-config name, finds the same package. Both
# halves of the library, Windows and Linux, ship their package this way.
include(CMakePackageConfigHelpers)

function(qp_normlib_package config_template library_file link_name)
  cmake_parse_arguments(PARSE_ARGV 3 arg "LOWER_CASE" "LIBDIR;INCLUDEDIR" "")
  if(NOT arg_LIBDIR)
    set(arg_LIBDIR lib)
  endif()
  if(NOT arg_INCLUDEDIR)
    set(arg_INCLUDEDIR include)
  endif()
  set(package_dir ${CMAKE_CURRENT_BINARY_DIR}/package)
  configure_file(${config_template} ${package_dir}/NormlibConfig.cmake @ONLY)
  write_basic_package_version_file(${package_dir}/NormlibConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  set(package_files ${package_dir}/NormlibConfig.cmake ${package_dir}/NormlibConfigVersion.cmake)
  if(arg_LOWER_CASE)
    foreach(pair IN ITEMS "normlib-config.cmake|NormlibConfig.cmake"
                          "normlib-config-version.cmake|NormlibConfigVersion.cmake")
      string(REPLACE "|" ";" pair "${pair}")
      list(GET pair 0 alias)
      list(GET pair 1 file)
      file(WRITE ${package_dir}/${alias}
        "# find_package(normlib): the package Normlib, the same files.\n"
        "include(\"\${CMAKE_CURRENT_LIST_DIR}/${file}\")\n")
      list(APPEND package_files ${package_dir}/${alias})
    endforeach()
  endif()
  # pkg-config's ${pcfiledir} is <libdir>/pkgconfig: the prefix is the path
  # back up from there.
  file(RELATIVE_PATH normlib_pc_prefix /prefix/${arg_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" normlib_pc_prefix "${normlib_pc_prefix}")
  set(normlib_pc_libdir ${arg_LIBDIR})
  set(normlib_pc_includedir ${arg_INCLUDEDIR})
  set(normlib_pc_library_file ${library_file})
  set(normlib_pc_link_name ${link_name})
  configure_file(${PROJECT_SOURCE_DIR}/normlib/normlib.pc.in ${package_dir}/normlib.pc @ONLY)
  install(FILES ${package_files} DESTINATION ${arg_LIBDIR}/cmake/Normlib COMPONENT normlib)
  install(FILES ${package_dir}/normlib.pc DESTINATION ${arg_LIBDIR}/pkgconfig COMPONENT normlib)
endfunction()
