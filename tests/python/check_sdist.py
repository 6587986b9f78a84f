#!/usr/bin/env python3
"""The Python package as a user builds and installs it, offline: python3 -m
build --no-isolation in a copy of the source tree makes an sdist, and from
it, unpacked where no checkout lies beside it, a wheel (build's two steps,
run one after the other); the sdist holds exactly the files that build reads
(the CMake files, the core's and the module's sources and headers) besides
the package's own; the wheel's metadata (summary, readme, licence,
classifiers, Requires-Dist: numpy), its typing files and its extension
without debug information; the wheel installs into a fresh venv and gives
the core's bits, with out=, on 1 and 4 threads and capped at sse2;
mypy, with that venv's packages, passes a user's snippet and finds the
errors of a wrong one; and a Python without NumPy, setuptools or wheel gets
a message that names what is missing.

usage: check_sdist.py VERSION CORE_FNORM_BITS
"""
import email.parser
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zipfile

from harness import walk_path_list
from harness.tally import case, check, finish

version, core_program = sys.argv[1:3]
top = pathlib.Path(__file__).resolve().parents[2]
PYTHON = "/usr/bin/python3"
arguments = ["3ff8000000000000", "bff8000000000000", "c022000000000000", "c043800000000000",
             "7ff8000000000000", "0000000000000001", "fff0000000000000"]
core = subprocess.run([core_program], input="".join(a + "\n" for a in arguments),
                      capture_output=True, text=True, check=True).stdout.split()
# The package's own files: what setuptools writes into every sdist and the
# package's sources, beside those the extension's build reads.
PACKAGING = {"PKG-INFO", "setup.cfg", "setup.py", "pyproject.toml", "MANIFEST.in", "LICENSE",
             "python/README.md", "python/normlib/__init__.py", "python/normlib/__init__.pyi",
             "python/normlib/py.typed"}
# What the build for AArch64 reads in place of x86-64's (the sdist serves
# both): the operations headers of the path list's AArch64 rows and its
# control words.
AARCH64_ONLY = {"floating_point/aarch64_control_words.h"} | {
    walk_path_list.ops_header(row[3]) for row in walk_path_list.rows("aarch64")[0][1:]}



def run(*args, **kwargs) -> subprocess.CompletedProcess:
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, **kwargs)


def files_the_build_read(source: pathlib.Path, tree: pathlib.Path) -> set[str]:
    """The files of `source` that configuring and building `tree` read: the
    CMake files the configure step read (build.ninja's rule that reruns
    CMake lists them) and every source and header the compiler read."""
    ninja = (tree / "build.ninja").read_text().replace("$\n", " ")
    rerun = re.search(r"^build build\.ninja: RERUN_CMAKE[^|\n]*\|([^\n]*)", ninja, re.M)
    read = rerun.group(1).split("||")[0].split() if rerun else []
    deps = run("ninja", "-C", tree, "-t", "deps").stdout
    read += [line.strip() for line in deps.splitlines() if line.startswith("    ")]
    inside = set()
    for path in read:
        path = pathlib.Path(path.replace("$ ", " "))
        if not path.is_absolute():
            path = (tree / path).resolve()
        if source.resolve() in path.resolve().parents and \
                tree.resolve() not in path.resolve().parents:
            inside.add(str(path.resolve().relative_to(source.resolve())))
    return inside


with tempfile.TemporaryDirectory() as work:
    work = pathlib.Path(work)
    checkout = work / "checkout"
    shutil.copytree(top, checkout, symlinks=True, ignore=shutil.ignore_patterns(
        "build", "dist", ".git", "__pycache__", "*.egg-info"))
    dist = work / "dist"
    # What python3 -m build --no-isolation does, in its two steps: the sdist
    # from the tree, then the wheel from the sdist unpacked where no checkout
    # lies beside it (here kept, so that its build tree can be read).
    made = run(PYTHON, "-m", "build", "--no-isolation", "--sdist", "--outdir", dist, checkout)
    sdists = sorted(dist.glob("*.tar.gz"))
    check(made.returncode == 0 and len(sdists) == 1,
          "python3 -m build --no-isolation --sdist makes the sdist",
          (made.stdout + made.stderr)[-3000:])
    if not sdists:
        finish()
    with tarfile.open(sdists[0]) as archive:
        members = sorted(m.name.split("/", 1)[1] for m in archive.getmembers()
                         if m.isfile() and "/" in m.name)
        alone = work / "alone"
        archive.extractall(alone)
    print("     the sdist holds:", " ".join(m for m in members if ".egg-info/" not in m))
    source = alone / f"normlib-{version}"
    made = run(PYTHON, "-m", "build", "--no-isolation", "--wheel", "--outdir", dist, source,
               cwd=alone, env=dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL="4"))
    wheels = sorted(dist.glob("*.whl"))
    check(made.returncode == 0 and len(wheels) == 1,
          "python3 -m build --no-isolation --wheel makes the wheel from the unpacked sdist alone",
          (made.stdout + made.stderr)[-3000:])
    if not wheels:
        finish()

    @case("the wheel: metadata, typing files, an extension without debug information")
    def the_wheel():
        with zipfile.ZipFile(wheels[0]) as wheel:
            names = wheel.namelist()
            metadata = email.parser.Parser().parsestr(
                wheel.read(f"normlib-{version}.dist-info/METADATA").decode())
            extension = [n for n in names if n.startswith("normlib/_normlib.") and
                         n.endswith(".so")]
            check(len(extension) == 1, "the wheel holds the extension normlib/_normlib*.so",
                  str(names))
            module = work / "wheel_module.so"
            module.write_bytes(wheel.read(extension[0]) if extension else b"")
        check(metadata.get_all("Requires-Dist") == ["numpy"], "Requires-Dist: numpy",
              str(metadata.get_all("Requires-Dist")))
        check(metadata["Version"] == version and "Phi(q)" in (metadata["Summary"] or ""),
              "the version and a summary", f"{metadata['Version']} {metadata['Summary']}")
        check(metadata["Description-Content-Type"] == "text/markdown" and
              "normlib.fnorm(q)" in metadata.get_payload(), "the readme as its description")
        check(metadata["License"] == "MIT" and f"normlib-{version}.dist-info/LICENSE" in names,
              "the licence, named and as a file")
        classifiers = metadata.get_all("Classifier") or []
        check("License :: OSI Approved :: MIT License" in classifiers and
              "Typing :: Typed" in classifiers and
              "Programming Language :: Python :: 3" in classifiers, "classifiers",
              str(classifiers))
        check({"normlib/py.typed", "normlib/__init__.pyi", "normlib/__init__.py"} <= set(names),
              "py.typed and the stub beside the package", str(names))
        sections = run("readelf", "-S", "-W", module).stdout
        debug = re.findall(r"\] (\.debug\w*)", sections)
        check(extension and not debug and module.stat().st_size < 1_500_000,
              "its extension carries no debug sections",
              f"{debug}, {module.stat().st_size} bytes")

    venv = work / "venv"
    run(PYTHON, "-m", "venv", "--system-site-packages", venv, check=True)
    python = venv / "bin" / "python"
    installed = run(python, "-m", "pip", "install", "--no-build-isolation", "--no-index",
                    wheels[0], cwd=alone)
    check(installed.returncode == 0, "the sdist's wheel installs into a fresh venv, offline",
          (installed.stdout + installed.stderr)[-3000:])

    @case("the sdist holds the files its build reads and the package's own, nothing else")
    def sdist_contents():
        trees = sorted(source.glob("build/temp.*/cmake"))
        check(len(trees) == 1, "the wheel's CMake tree is in the unpacked sdist", str(trees))
        read = files_the_build_read(source, trees[0]) if trees else set()
        check(any(r.startswith("core/") for r in read) and "CMakeLists.txt" in read,
              "the build read the core and the top CMakeLists.txt", str(sorted(read))[:300])
        listed = {m for m in members if ".egg-info/" not in m}
        check(AARCH64_ONLY <= listed, "the sdist also holds what the AArch64 build reads",
              str(sorted(AARCH64_ONLY - listed)))
        check(not listed - PACKAGING - AARCH64_ONLY - read and not read - listed,
              "every file the build read is in the sdist, and every other file is the package's",
              f"unread: {sorted(listed - PACKAGING - AARCH64_ONLY - read)}, missing: "
              f"{sorted(read - listed)}")

    @case("the installed package: the core's bits, out=, 1 and 4 threads, the sse2 cap")
    def installed_package():
        probe = ("import sys, numpy as np, normlib\n"
                 "q = np.array([int(a, 16) for a in sys.argv[1:]], dtype=np.uint64)"
                 ".view(np.float64)\n"
                 "q = np.tile(q, 64)\n"
                 "out = np.empty(2 * q.size)[::2]\n"
                 "results = []\n"
                 "for n in (1, 4):\n"
                 "    normlib.set_num_threads(n)\n"
                 "    with np.errstate(all='ignore'):\n"
                 "        normlib.fnorm(q, out=out)\n"
                 "    results.append(out.copy())\n"
                 "print(normlib.__file__, normlib.walk_path)\n"
                 "for r in results:\n"
                 "    print(' '.join(f'{b:016x}' for b in r.view(np.uint64).tolist()))\n")
        for cap in (None, "sse2"):
            env = {k: v for k, v in os.environ.items() if k != "NORMLIB_MAX_PATH"}
            if cap:
                env["NORMLIB_MAX_PATH"] = cap
            ran = run(python, "-c", probe, *arguments, cwd=work, env=env)
            lines = ran.stdout.splitlines()
            ok = ran.returncode == 0 and len(lines) == 3
            check(ok and venv.resolve() in pathlib.Path(lines[0].split()[0]).resolve().parents,
                  f"{cap or 'no cap'}: the venv's normlib is imported", ran.stdout + ran.stderr)
            if ok:
                if cap:
                    check(lines[0].split()[1] == cap, f"walk_path is {cap}", lines[0])
                check(all(line.split() == core * 64 for line in lines[1:]),
                      f"{cap or 'no cap'}: 1 and 4 threads give the core's bits through a "
                      "strided out=")

    @case("mypy with the venv's packages: a user's snippet passes, a wrong one fails")
    def typing():
        good = work / "good.py"
        good.write_text(
            "import numpy as np\n"
            "import numpy.typing as npt\n"
            "import normlib\n\n"
            "def tail(q: npt.NDArray[np.float64]) -> npt.NDArray[np.float64]:\n"
            "    out = np.empty_like(q)\n"
            "    normlib.fnorm(q, out=out)\n"
            "    return out\n\n"
            "normlib.set_num_threads(4)\n"
            "threads: int = normlib.get_num_threads()\n"
            "path: str = normlib.walk_path\n"
            "f: np.ufunc = normlib.fnorm\n"
            "print(tail(np.linspace(-3.0, 3.0, 7)), f.nin, normlib.__version__, threads, path)\n")
        wrong = work / "wrong.py"
        wrong.write_text("import normlib\n"
                         "normlib.set_num_threads('4')\n"
                         "count: str = normlib.get_num_threads()\n"
                         "normlib.fnorm_parallel([1.0])\n")
        mypy = [PYTHON, "-m", "mypy", "--strict",
                "--cache-dir", work / "mypy", "--python-executable", python]
        passed = run(*mypy, good)
        check(passed.returncode == 0 and passed.stdout.startswith("Success"),
              "mypy --strict passes the user's snippet", passed.stdout + passed.stderr)
        failed = run(*mypy, wrong)
        found = re.findall(r"wrong\.py:(\d+): error", failed.stdout)
        check(failed.returncode == 1 and found == ["2", "3", "4"],
              "mypy finds the wrong argument, the wrong type and the missing name",
              failed.stdout + failed.stderr)
        ran = run(python, good, cwd=work)
        check(ran.returncode == 0, "the snippet runs", ran.stderr)

    @case("a Python without NumPy, setuptools or wheel is told what it lacks")
    def missing_packages():
        bare = work / "bare"
        run(PYTHON, "-m", "venv", "--without-pip", bare, check=True)
        done = run(bare / "bin" / "python", "setup.py", "bdist_wheel", cwd=source)
        said = done.stderr
        check(done.returncode != 0 and "numpy (Debian: python3-numpy)" in said and
              "wheel (Debian: python3-wheel)" in said and "setuptools" in said and
              "/usr/bin/python3" in said and "Traceback" not in said,
              "it names numpy, setuptools and wheel and Debian's Python", said[-1500:])

finish()
