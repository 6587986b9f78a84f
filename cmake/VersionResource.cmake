# qp_version_resource(<target> <description>)
#
# Gives the program <target> a version resource (cmake/version_resource.rc.in
# filled in with the project's version, the authors' name, the licence's
# copyright line and <description>) and sets its PE image version to the
# project's major.minor. windres runs as a custom command, not through
# CMake's RC rule: that rule would pass it the directory's compile options,
# which are the C++ compiler's (windres rejects -ffile-prefix-map) and would
# change nothing in a resource anyway. The resource object goes last into
# the link, so ld puts .rsrc after .idata and the code and data sections
# keep their places.
set(QP_COMPANY "The Quadprobe authors")
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE QP_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

function(qp_version_resource target description)
  get_target_property(QP_INTERNAL_NAME ${target} OUTPUT_NAME)
  get_target_property(suffix ${target} SUFFIX)
  set(QP_ORIGINAL_FILENAME ${QP_INTERNAL_NAME}${suffix})
  set(QP_FILE_DESCRIPTION "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  # A .o, as windres names its objects: the linker map then lists it among
  # the objects made by binutils, not among the compiled units.
  set(object ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.res.o)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_resource.rc.in ${rc} @ONLY)
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_RC_COMPILER} --input-format=rc --output-format=coff -c 65001
            -i ${rc} -o ${object}
    DEPENDS ${rc}
    VERBATIM)
  set_source_files_properties(${object} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(${target} PRIVATE ${object})
  # The image version: CMake's link rule writes the one of the target
  # property VERSION (0.0 when unset) after the link options, so this comes
  # among the libraries, later still, and ld takes the last. VERSION itself
  # would also make CMake name the file Name.exe-1.0, with Name.exe a link to
  # it, when the cross-building host is not Windows.
  target_link_libraries(${target} PRIVATE
    -Wl,--major-image-version,${PROJECT_VERSION_MAJOR},--minor-image-version,${PROJECT_VERSION_MINOR})
endfunction()
