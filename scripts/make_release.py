#!/usr/bin/env python3
"""Makes the release of a Windows build tree: installs it into a fresh
staging folder, writes OUT_DIR/Quadprobe-<version>-win64.zip from it and
OUT_DIR/SHA256SUMS beside it.

usage: make_release.py BUILD_DIR OUT_DIR

The zip is the same bytes from every build of one commit, wherever and
whenever it is made: its entries in sorted order, each folder before what
it holds; every time stamp the commit's time (SOURCE_DATE_EPOCH when set,
else the commit date of HEAD in the source tree), written in UTC; modes
0755 for folders and images (.exe, .dll), 0644 for the other files, taken
from this list and not from the disk, so neither the user nor the umask of
the build shows; no owner ids and no extra fields. Deflate at level 9 comes
from Python's zlib: another zlib version may compress differently.

SHA256SUMS holds the SHA-256 of the zip and of every file in it, by the
path it has once the zip is unpacked beside SHA256SUMS, so that
`sha256sum -c SHA256SUMS` checks both there.
"""
import hashlib
import os
import pathlib
import re
import shutil
import subprocess
import sys
import time
import zipfile

IMAGE_SUFFIXES = (".exe", ".dll")


def cache_value(build, name):
    text = (build / "CMakeCache.txt").read_text()
    return re.search(rf"^{name}:\w+=(.*)$", text, re.M).group(1)


def commit_time(source):
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    return int(subprocess.run(["git", "-C", str(source), "log", "-1", "--format=%ct"],
                              check=True, capture_output=True, text=True).stdout)


def entry(name, stamp, mode):
    info = zipfile.ZipInfo(name, date_time=time.gmtime(stamp)[:6])
    info.create_system = 3  # Unix, so that the mode below is read
    info.external_attr = mode << 16
    if name.endswith("/"):
        info.external_attr |= 0x10  # MS-DOS directory flag
    else:
        info.compress_type = zipfile.ZIP_DEFLATED
    return info


def write_zip(staging, top, zip_path, stamp):
    names = [(p.relative_to(staging).as_posix() + ("/" if p.is_dir() else ""), p)
             for p in (staging / top).rglob("*")]
    with zipfile.ZipFile(zip_path, "w", compresslevel=9) as archive:
        archive.writestr(entry(f"{top}/", stamp, 0o40755), b"")
        for name, path in sorted(names):
            if path.is_dir():
                archive.writestr(entry(name, stamp, 0o40755), b"")
            else:
                mode = 0o100755 if name.endswith(IMAGE_SUFFIXES) else 0o100644
                archive.writestr(entry(name, stamp, mode), path.read_bytes())


def write_sums(zip_path, out):
    def digest(data):
        return hashlib.sha256(data).hexdigest()
    lines = [f"{digest(zip_path.read_bytes())}  {zip_path.name}"]
    with zipfile.ZipFile(zip_path) as archive:
        lines += [f"{digest(archive.read(n))}  {n}" for n in archive.namelist()
                  if not n.endswith("/")]
    (out / "SHA256SUMS").write_text("\n".join(lines) + "\n")


def main():
    build, out = (pathlib.Path(a).resolve() for a in sys.argv[1:3])
    version = cache_value(build, "CMAKE_PROJECT_VERSION")
    source = pathlib.Path(cache_value(build, "CMAKE_HOME_DIRECTORY"))
    top = f"Quadprobe-{version}-win64"
    staging = out / "staging"
    shutil.rmtree(staging, ignore_errors=True)
    subprocess.run(["cmake", "--install", str(build), "--prefix", str(staging / top)],
                   check=True, stdout=subprocess.DEVNULL)
    zip_path = out / f"{top}.zip"
    write_zip(staging, top, zip_path, commit_time(source))
    shutil.rmtree(staging)
    write_sums(zip_path, out)
    print(f"release: {zip_path} and {out / 'SHA256SUMS'}")


if __name__ == "__main__":
    main()
