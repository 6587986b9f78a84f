#!/usr/bin/env python3
"""The programs of the unpacked release, run from its bin/ folder under the
emulator with a working folder elsewhere, so that Libprobe.exe finds
Normlib.dll beside itself: for q = 1.5 each prints the prompt and the result
line that the core's own bits give, and ends with status 0. The README shows
that same line.

usage: check_release_programs.py EMULATOR WORK_DIR VERSION CORE_HOST
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checklist import check, finish  # noqa: E402
from release_common import core_bits, release_folder, result_line, run  # noqa: E402

emulator, work, version, core_host = sys.argv[1:5]
root = release_folder(work, version)
line = result_line(core_bits(emulator, core_host))
print("expected:", line)

for program in ("Quadprobe.exe", "Libprobe.exe"):
    status, out, err = run(emulator, root / "bin" / program, stdin=b"1.5\r\n\r\n", cwd=work)
    check(status == 0 and out == b"q = " + line.encode() + b"\r\n" and err == b"",
          f"bin/{program} prints the line for 1.5", repr((status, out, err)))

readme = (root / "README.txt").read_text() if (root / "README.txt").is_file() else ""
check(f"    q = 1.5\n    {line}\n" in readme, "the README shows the line for 1.5")
check(f"Quadprobe {version} " in readme, "the README names the version")

finish()
