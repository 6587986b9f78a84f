"""Hosts of an installed tree: running the build tools that make them, and
the checks that the CMake package and the pkg-config file answer as they
must."""

from __future__ import annotations

import os
import pathlib
import re
import shlex
import shutil
import subprocess

from harness.tally import check


def build_tool(*args, env=None, cwd=None) -> str:
    """Runs a build tool (compiler, CMake, pkg-config) and returns what it
    wrote on both streams; when it fails, prints that and ends the script,
    naming the command."""
    done = subprocess.run([str(a) for a in args], cwd=cwd, env=env, capture_output=True,
                          text=True)
    if done.returncode != 0:
        print(done.stdout, done.stderr, sep="")
        raise SystemExit(f"failed: {shlex.join(str(a) for a in args)}")
    return done.stdout + done.stderr


def install_linux_library(cmake, build_dir, work: pathlib.Path, major: str,
                          version: str) -> pathlib.Path:
    """Installs the build's normlib component (libnormlib.so, its header and
    packages), moves the tree elsewhere, checks that it holds exactly the
    files a user gets, and returns its root."""
    staged = work / "staged"
    build_tool(cmake, "--install", build_dir, "--prefix", staged, "--component", "normlib")
    root = work / "moved tree"
    shutil.move(staged, root)
    installed = sorted(str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir())
    expected = ["include/normlib.h", "lib/cmake/Normlib/NormlibConfig.cmake",
                "lib/cmake/Normlib/NormlibConfigVersion.cmake",
                "lib/cmake/Normlib/NormlibTargets-noconfig.cmake",
                "lib/cmake/Normlib/NormlibTargets.cmake",
                "lib/cmake/Normlib/normlib-config-version.cmake",
                "lib/cmake/Normlib/normlib-config.cmake", "lib/libnormlib.so",
                f"lib/libnormlib.so.{major}", f"lib/libnormlib.so.{version}",
                "lib/pkgconfig/normlib.pc"]
    check(installed == expected, "installs exactly " + ", ".join(expected), str(installed))
    return root


def check_version_requests(configured: str, version: str) -> bool:
    """Checks the lines "version request R: found V" or "...: not found"
    that the CMake host (tests/release/cmake_host) prints when configured:
    the package accepts the requests of its own major version up to its
    version, and no other."""
    requests = dict(re.findall(r"version request (\S+): (found \S+|not found)", configured))
    found = f"found {version}"
    return check(requests == {"1": found, "1.0": found, "1.0.0": found, "0.9": "not found",
                              "1.1": "not found", "2": "not found"},
                 "the package accepts the requests of its own major version up to its version, "
                 "and no other", str(requests))


def check_pkg_config(pkg_config, root: pathlib.Path, version: str) -> tuple[dict, list[str]]:
    """pkg-config for normlib with the installed tree root's lib/pkgconfig as
    its only folder: checks that it reports version and that its flags name
    root's include/ and lib/; returns the environment it ran in and the
    flags."""
    env = dict(os.environ, PKG_CONFIG_PATH=str(root / "lib" / "pkgconfig"), PKG_CONFIG_LIBDIR="")
    env.pop("PKG_CONFIG_SYSROOT_DIR", None)
    module_version = build_tool(pkg_config, "--modversion", "normlib", env=env).strip()
    check(module_version == version, "pkg-config reports the version", module_version)
    flags = shlex.split(build_tool(pkg_config, "--cflags", "--libs", "normlib", env=env))
    folders = {f[:2]: pathlib.Path(f[2:]).resolve() for f in flags if f[:2] in ("-I", "-L")}
    check(folders == {"-I": root.resolve() / "include", "-L": root.resolve() / "lib"},
          "the flags name the tree's include/ and lib/", str(flags))
    return env, flags
