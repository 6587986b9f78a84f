#!/usr/bin/env python3
"""Runs the install step of the library into a fresh directory and checks that
it yields the library, the C header, the mingw-w64 import library (naming
"Normlib.dll") and the module definition, and nothing else.

usage: check_install.py CMAKE BUILD_DIR Normlib.dll DLLTOOL
"""
import filecmp
import pathlib
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checklist import check, finish  # noqa: E402

cmake, build_dir, built_dll, dlltool = sys.argv[1:5]


with tempfile.TemporaryDirectory() as prefix:
    root = pathlib.Path(prefix)
    subprocess.run([cmake, "--install", build_dir, "--prefix", prefix, "--component", "normlib"],
                   check=True, capture_output=True)
    installed = sorted(str(p.relative_to(root)) for p in root.rglob("*") if p.is_file())
    expected = ["bin/Normlib.dll", "include/normlib.h", "lib/Normlib.def", "lib/libNormlib.dll.a"]
    check(installed == expected, "installs exactly " + ", ".join(expected), str(installed))
    dll = root / "bin/Normlib.dll"
    check(dll.is_file() and filecmp.cmp(dll, built_dll, shallow=False),
          "the installed library is the built one")
    header = root / "include/normlib.h"
    text = header.read_text() if header.is_file() else ""
    check('extern "C"' in text and "double fnorm(double q);" in text,
          "the header declares fnorm for C and C++")
    implib = root / "lib/libNormlib.dll.a"
    named = subprocess.run([dlltool, "--identify", str(implib)], capture_output=True, text=True)
    check(named.returncode == 0 and named.stdout.strip() == "Normlib.dll",
          'the import library names "Normlib.dll"', named.stdout.strip())
    members = subprocess.run(["ar" if not dlltool.endswith("dlltool") else
                              dlltool[: -len("dlltool")] + "ar", "t", str(implib)],
                             capture_output=True, text=True).stdout
    check(build_dir not in members and "/" not in members,
          "the import library's members carry no build path", members)

finish()
