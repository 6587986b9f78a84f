#!/usr/bin/env python3
"""The release zip's name and listing, and that nothing in it depends on the
build machine: one top folder Quadprobe-<version>-win64/ holding exactly the
programs, the library, its header, both import libraries, the module
definition, the CMake package, the pkg-config file, the licence and the
README; no file holds the path of the source or the build tree; the files
that are shipped as written are the repository's own.

usage: check_release_contents.py WORK_DIR VERSION SOURCE_DIR BINARY_DIR
"""
import pathlib
import sys
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from harness import check, finish, release_folder  # noqa: E402

work, version, source_dir, binary_dir = sys.argv[1:5]
top = f"Quadprobe-{version}-win64"

zips = sorted((pathlib.Path(work) / "package").glob("*.zip"))
check([z.name for z in zips] == [f"{top}.zip"], f"the zip is named {top}.zip",
      str([z.name for z in zips]))

EXPECTED_FILES = {
    "bin/Quadprobe.exe", "bin/Libprobe.exe", "bin/Normlib.dll",
    "include/normlib.h",
    "lib/Normlib.lib", "lib/libNormlib.dll.a", "lib/Normlib.def",
    "lib/cmake/Normlib/NormlibConfig.cmake", "lib/cmake/Normlib/NormlibConfigVersion.cmake",
    "lib/pkgconfig/normlib.pc",
    "LICENSE", "README.txt",
}
if zips:
    with zipfile.ZipFile(zips[0]) as archive:
        names = archive.namelist()
    outside = [n for n in names if not n.startswith(top + "/")]
    check(not outside, f"every entry lies in the top folder {top}/", str(outside))
    inside = {n[len(top) + 1:] for n in names if n.startswith(top + "/")}
    files = {n for n in inside if n and not n.endswith("/")}
    folders = {n.rstrip("/") for n in inside if n.endswith("/")}
    check(files == EXPECTED_FILES, "the files are exactly the release's",
          f"missing {sorted(EXPECTED_FILES - files)}, extra {sorted(files - EXPECTED_FILES)}")
    parents = {str(p) for f in EXPECTED_FILES for p in pathlib.PurePosixPath(f).parents} - {"."}
    check(folders <= parents, "no folder but those of the files", str(sorted(folders - parents)))
    check(len(names) == len(set(names)), "no entry twice")

# No build-machine path anywhere, in any spelling a tool might write it.
root = release_folder(work, version)
paths = {source_dir, binary_dir, str(pathlib.Path(source_dir).resolve()),
         str(pathlib.Path(binary_dir).resolve())}
needles = {p.encode() for p in paths} | {p.encode("utf-16-le") for p in paths}
holding = sorted(str(f.relative_to(root)) for f in root.rglob("*")
                 if f.is_file() and any(n in f.read_bytes() for n in needles))
check(root.is_dir() and not holding, "no file holds the source or build tree's path",
      str(holding))

source = pathlib.Path(source_dir)
SHIPPED_AS_WRITTEN = [("LICENSE", "LICENSE"), ("include/normlib.h", "normlib/include/normlib.h"),
                      ("lib/Normlib.def", "normlib/Normlib.def")]
for shipped, original in SHIPPED_AS_WRITTEN:
    path = root / shipped
    check(path.is_file() and path.read_bytes() == (source / original).read_bytes(),
          f"{shipped} is the repository's {original}")
licence = (root / "LICENSE").read_text() if (root / "LICENSE").is_file() else ""
check(licence.startswith("MIT License\n") and
      "Copyright (c) 2026 The Quadprobe authors\n" in licence, "LICENSE: MIT, the authors' line")

finish()
