"""Builds the Python package normlib, whose extension CMake builds from the
project's core.

Why setuptools driving CMake, and not meson-python or setuptools compiling
the sources itself: the extension must be made of the very objects, with the
very numeric flags (-ffp-contract=off above all), that the project's CMake
build gives every other image of the core. A build tool that compiles the
core on its own would bring its own defaults (GCC contracts a*b + c into an
FMA on an FMA target by default) and a second list of sources and flags to
keep in step. setuptools is here only the packager: Debian ships it
(python3-setuptools, python3-wheel), it runs offline without build isolation,
and its build_ext step asks CMake for the one target normlib_python,
configured with QP_PYTHON_MODULE_ONLY (the core and the module, no tests)
for the interpreter that runs this build. The sdist holds what that build
reads and nothing else (MANIFEST.in).

    python3 -m build --no-isolation           # dist/: the sdist and a wheel
    python3 -m venv --system-site-packages VENV
    VENV/bin/pip install --no-build-isolation --no-index .   # or the sdist

The build runs CMAKE_BUILD_PARALLEL_LEVEL jobs (or build_ext's --parallel),
by default as many as the usable CPUs but at most 4.
"""
import importlib.util
import os
import pathlib
import re
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent


def missing_python_packages() -> list[str]:
    """The build's Python packages that this interpreter lacks; wheel only
    where a wheel is to be made."""
    wanted = {"setuptools": "python3-setuptools", "numpy": "python3-numpy"}
    if "bdist_wheel" in sys.argv:
        wanted["wheel"] = "python3-wheel"
    return [f"{name} (Debian: {debian})" for name, debian in wanted.items()
            if importlib.util.find_spec(name) is None]


missing = missing_python_packages()
if missing:
    sys.exit(f"normlib's build needs, for the Python that runs it ({sys.executable}): "
             f"{', '.join(missing)}. Install them for that Python, or build with Debian's "
             "/usr/bin/python3 (python3 -m build --no-isolation; or a venv made with "
             "--system-site-packages and pip install --no-build-isolation).")

from setuptools import Extension, setup  # noqa: E402 (after the check above)
from setuptools.command.build_ext import build_ext  # noqa: E402


def project_version() -> str:
    """The one version of the project, from its top CMakeLists.txt."""
    text = (HERE / "CMakeLists.txt").read_text()
    return re.search(r"^project\(\w+ VERSION ([0-9.]+)", text, re.M).group(1)


def build_jobs(asked) -> int:
    """CMAKE_BUILD_PARALLEL_LEVEL, else build_ext's --parallel, else the
    usable CPUs up to 4: a build never takes every core of a shared machine
    unasked."""
    level = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "")
    if level.isdigit() and int(level) > 0:
        return int(level)
    if asked:
        return int(asked)
    return max(1, min(4, len(os.sched_getaffinity(0))))


def tool(name: str, debian: str) -> str:
    found = shutil.which(name)
    if found is None:
        sys.exit(f"normlib's build needs {name} on PATH (Debian: {debian})")
    return found


class CMakeBuild(build_ext):
    """Configures the project with CMake (Ninja), builds normlib_python and
    puts the module where setuptools expects the extension."""

    def build_extension(self, ext):
        cmake = tool("cmake", "cmake")
        tool("ninja", "ninja-build")
        tool("g++", "g++")
        tree = pathlib.Path(self.build_temp).resolve() / "cmake"
        subprocess.run([cmake, "-S", str(HERE), "-B", str(tree), "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=", "-DCMAKE_C_COMPILER=gcc",
                        "-DCMAKE_CXX_COMPILER=g++", "-DQP_PYTHON_MODULE_ONLY=ON",
                        f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run([cmake, "--build", str(tree), "--target", "normlib_python",
                        "--parallel", str(build_jobs(self.parallel))], check=True)
        built = tree / "python" / "normlib" / pathlib.Path(self.get_ext_filename(ext.name)).name
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)
        os.chmod(target, 0o755)


setup(version=project_version(),
      ext_modules=[Extension("normlib._normlib", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
