#!/usr/bin/env python3
"""scripts/package.sh as a user runs it, in a copy of this source tree (its
files as they are here, committed into a repository of their own, as a
clone holds them) whose Windows preset is already built: the release it
writes, then, after a version bump in the top CMakeLists.txt, the release
again, whose zip must be named for the new version and hold programs whose
version resources say it (the script builds before it packages). Each
zip is checked as the release tests check theirs (check_release_contents.py,
check_release_versions.py), unpacked the same way.

usage: check_package_script.py WORK_DIR LLVM_DLLTOOL
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import time
import zipfile

from harness import TOP
from harness.release import package_folder, unpacked_folder
from harness.tally import check, finish

work, llvm_dlltool = pathlib.Path(sys.argv[1]), sys.argv[2]
source = work / "source"
HERE = pathlib.Path(__file__).resolve().parent
VERSION_LINE = re.compile(r"^(project\(Quadprobe VERSION )(\d+)\.(\d+)\.(\d+)( .*)$", re.M)


def git(*args):
    identity = ["-c", "user.name=Package test", "-c", "user.email=package-test@example.invalid"]
    subprocess.run(["git", "-C", str(source), *identity, *args], check=True,
                   capture_output=True, text=True)


def copy_tree():
    shutil.rmtree(work, ignore_errors=True)
    listed = subprocess.run(["git", "-C", str(TOP), "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], check=True, capture_output=True).stdout
    for name in sorted(set(listed.decode().split("\0")) - {""}):
        path = TOP / name
        if path.is_file():  # not a file deleted here but not yet committed
            (source / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(path, source / name)
    git("init", "-q")
    git("add", "-A")
    git("commit", "-q", "-m", "the tree as it is")


def version():
    m = VERSION_LINE.search((source / "CMakeLists.txt").read_text())
    return f"{m.group(2)}.{m.group(3)}.{m.group(4)}"


def bump_patch():
    """The next patch version in the top CMakeLists.txt, and the change log's
    unreleased changes under its heading, as a release is made."""
    path = source / "CMakeLists.txt"
    text = VERSION_LINE.sub(lambda m: f"{m.group(1)}{m.group(2)}.{m.group(3)}."
                                      f"{int(m.group(4)) + 1}{m.group(5)}", path.read_text(),
                            count=1)
    path.write_text(text)
    changelog = source / "CHANGELOG.md"
    changelog.write_text(changelog.read_text().replace(
        "\n## [Unreleased]\n", f"\n## [Unreleased]\n\n## [{version()}] - "
        f"{time.strftime('%Y-%m-%d', time.gmtime())}\n", 1))
    git("commit", "-q", "-am", "version bump")


def package(run_name):
    log = work / f"{run_name}.log"
    with open(log, "w") as out:
        run = subprocess.run([str(source / "scripts" / "package.sh")], stdout=out,
                             stderr=subprocess.STDOUT)
    return check(run.returncode == 0, f"{run_name}: scripts/package.sh ends well",
                 f"status {run.returncode}; the end of {log}:\n" +
                 "\n".join(log.read_text().splitlines()[-20:]))


def release_checked(run_name, expected):
    dist = source / "build" / "dist"
    zips = sorted(p.name for p in dist.glob("*.zip"))
    named = f"Quadprobe-{expected}-win64.zip"
    if not check(zips == [named], f"{run_name}: build/dist holds {named} only", str(zips)):
        return
    package_dir, unpacked = package_folder(work), unpacked_folder(work)
    for folder in (package_dir, unpacked):
        shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(dist, package_dir)
    with zipfile.ZipFile(package_dir / named) as archive:
        archive.extractall(unpacked)
    shutil.copy(package_dir / "SHA256SUMS", unpacked / "SHA256SUMS")
    for script, args in (("check_release_contents.py", [str(source), str(source / "build" /
                                                                        "windows"), llvm_dlltool]),
                         ("check_release_versions.py", [])):
        run = subprocess.run([sys.executable, str(HERE / script), str(work), expected, *args],
                             capture_output=True, text=True, env=os.environ)
        check(run.returncode == 0, f"{run_name}: {script} passes on the zip",
              run.stdout + run.stderr)


def build_as_a_developer():
    """The Windows preset built in the copy before the script runs, so that
    the script's release after the bump is its own build's, not a stale one."""
    jobs = str(len(os.sched_getaffinity(0)))
    for command in (["cmake", "--preset", "windows"],
                    ["cmake", "--build", "--preset", "windows", "-j", jobs]):
        subprocess.run(command, cwd=source, check=True, stdout=subprocess.DEVNULL)


copy_tree()
build_as_a_developer()
first = version()
if package("first run"):
    release_checked("first run", first)
bump_patch()
bumped = version()
if package("after the version bump"):
    release_checked("after the version bump", bumped)
finish()
