# The Windows release: what `cmake --install` puts in place and the zip that
# CPack makes of it, Quadprobe-<version>-win64.zip with one top folder of the
# same name. Normlib's own files come from normlib/; the programs and the
# documents from here.
install(TARGETS Quadprobe Libprobe RUNTIME DESTINATION bin COMPONENT programs)
configure_file(${PROJECT_SOURCE_DIR}/docs/release-readme.txt.in
  ${PROJECT_BINARY_DIR}/release/README.txt @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/release/README.txt
  DESTINATION . COMPONENT documents)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Quadprobe)
set(CPACK_PACKAGE_VENDOR "The Quadprobe authors")
set(CPACK_PACKAGE_FILE_NAME Quadprobe-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# One archive of everything installed (the programs, normlib and documents
# components); an install rule added elsewhere lands in the zip too, and the
# release tests' listing check says so.
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
