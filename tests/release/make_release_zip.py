#!/usr/bin/env python3
"""Makes the release zip of this build tree with CPack, as scripts/package.sh
does, and unpacks it into a fresh folder the way a user would: the setup of
the release tests.

usage: make_release_zip.py CPACK CPackConfig.cmake WORK_DIR
"""
import pathlib
import shutil
import subprocess
import sys
import zipfile

from harness import check, finish

cpack, config, work = sys.argv[1:4]
work = pathlib.Path(work)
package_dir = work / "package"
unpacked = work / "unpacked"
for folder in (package_dir, unpacked):
    shutil.rmtree(folder, ignore_errors=True)

made = subprocess.run([cpack, "--config", config, "-B", str(package_dir)], capture_output=True,
                      text=True)
print(made.stdout, made.stderr, sep="")
zips = sorted(package_dir.glob("*.zip"))
if check(made.returncode == 0 and len(zips) == 1, "cpack makes one zip",
         f"{[z.name for z in zips]} (status {made.returncode})"):
    with zipfile.ZipFile(zips[0]) as archive:
        archive.extractall(unpacked)
    print(f"unpacked {zips[0].name} into {unpacked}")
finish()
