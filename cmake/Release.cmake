# The Windows release: what `cmake --install` puts in place, one folder that
# scripts/make_release.py packs into Quadprobe-<version>-win64.zip. Normlib's
# own files come from normlib/; the programs and the documents from here.
install(TARGETS Quadprobe Libprobe RUNTIME DESTINATION bin)

# The text documents with Windows line ends, CR LF, as Notepad and every
# Windows editor expect them; the header, the .def, .pc and CMake files keep
# the repository's LF, as their tools read either.
set(release_documents ${PROJECT_BINARY_DIR}/release)
configure_file(${PROJECT_SOURCE_DIR}/docs/release-readme.txt.in ${release_documents}/README.txt
  @ONLY NEWLINE_STYLE CRLF)
foreach(document LICENSE CHANGELOG.md)
  # @ONLY: no @VAR@ in these files, so only the line ends change.
  configure_file(${PROJECT_SOURCE_DIR}/${document} ${release_documents}/${document}
    @ONLY NEWLINE_STYLE CRLF)
endforeach()
install(FILES ${release_documents}/README.txt ${release_documents}/LICENSE
  ${release_documents}/CHANGELOG.md DESTINATION .)
# The accuracy page that the header points to, with its plot, as written.
install(FILES ${PROJECT_SOURCE_DIR}/docs/accuracy.md ${PROJECT_SOURCE_DIR}/docs/accuracy.png
  DESTINATION docs)
