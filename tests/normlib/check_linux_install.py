#!/usr/bin/env python3
"""libnormlib.so as a Linux user gets it: the install step of the build into
a fresh folder, that folder then moved elsewhere, and hosts built against the
moved tree. Checks the files and links installed (and nothing else), the
SONAME, a dynamic symbol table of fnorm alone, versioned fnorm@@NORMLIB_1.0,
with nothing left undefined; the header used from C89 to C17 and C++98 to
C++20 by GCC and clang, warnings as errors, each use linked with -lnormlib
and run; each of the docs' consumer recipes (the compiler line and the
pkg-config line, as docs/linux-and-python.md writes them, and the CMake
package found as Normlib and as normlib) building a C host that runs
without LD_LIBRARY_PATH and prints the core's bits of fnorm(1.5); a host
built from the installed header at -O2 whose flags and results under two
rounding modes are the core's (the header lets no call be dropped or
merged); a stripped install (--strip) without symbols or debug information
that gives the same bits; and the header's Linux contract in child
processes: loading sets no locale, a NaN gives 0.5 and raises invalid while
it is masked, with invalid unmasked a NaN ends the process with SIGFPE while
1.5 still gives its result, and NORMLIB_MAX_PATH: a path's name is taken
silently, any other value is said once on standard error and ignored.

usage: check_linux_install.py BUILD_DIR VERSION CORE_FNORM_BITS TOOL=PATH...
"""
import os
import pathlib
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile

from harness.hosts import (build_tool, check_pkg_config, check_version_requests,
                           install_linux_library)
from harness.tally import check, finish

build_dir, version, core_program = sys.argv[1:4]
tools = dict(arg.split("=", 1) for arg in sys.argv[4:])
here = pathlib.Path(__file__).resolve().parent
release_tests = here.parent / "release"
major, minor, patch = version.split(".")


# The core's bits of FNORM(1.5), from its fnorm_bits program.
core_bits, core_7_5 = subprocess.run([core_program], input="3ff8000000000000\n401e000000000000\n",
                                     capture_output=True, text=True, check=True).stdout.split()
core_value = struct.unpack(">d", bytes.fromhex(core_bits))[0]


def host_bits(program, root=None):
    """What a C host prints: with the library's folder on LD_LIBRARY_PATH if
    root is given, else with no LD_LIBRARY_PATH at all (the host's rpath)."""
    env = {k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"}
    if root is not None:
        env["LD_LIBRARY_PATH"] = str(root / "lib")
    done = subprocess.run([str(program)], env=env, capture_output=True, text=True)
    printed = re.fullmatch(r"fnorm\(1\.5\) = \S+, bits ([0-9a-f]{16})\n", done.stdout)
    return done.returncode, printed.group(1) if printed else done.stdout + done.stderr


with tempfile.TemporaryDirectory() as work:
    work = pathlib.Path(work)
    root = install_linux_library(tools["cmake"], build_dir, work, major, version)
    lib = root / "lib"
    links = {name: os.readlink(lib / name) if (lib / name).is_symlink() else None
             for name in ("libnormlib.so", f"libnormlib.so.{major}")}
    check(links == {"libnormlib.so": f"libnormlib.so.{major}",
                    f"libnormlib.so.{major}": f"libnormlib.so.{version}"},
          "the link-time name and the SONAME are links to the versioned file", str(links))
    library = lib / f"libnormlib.so.{version}"
    built = pathlib.Path(build_dir) / "normlib" / "linux" / library.name
    check(library.read_bytes() == built.read_bytes(), "the installed library is the built one")

    dynamic = build_tool("readelf", "-d", "-W", library)
    sonames = re.findall(r"\(SONAME\)\s+Library soname: \[(.*)\]", dynamic)
    check(sonames == [f"libnormlib.so.{major}"], "the SONAME carries the major version",
          str(sonames))
    defined = build_tool("nm", "-D", "--defined-only", library).split("\n")
    defined = [line.split()[1:] for line in defined if line.strip()]
    check(defined == [["A", "NORMLIB_1.0"], ["T", "fnorm@@NORMLIB_1.0"]],
          "fnorm, a function, is the only symbol it exports, as fnorm@@NORMLIB_1.0 (with the "
          "version's own absolute symbol)",
          str(defined))
    versions = build_tool("readelf", "-V", "-W", library)
    definitions = re.findall(r"Rev: 1\s+Flags: (\S+)\s+Index: \d+\s+Cnt: \d+\s+Name: (\S+)",
                             versions)
    check([name for _, name in definitions] == [f"libnormlib.so.{major}", "NORMLIB_1.0"],
          "readelf -V: the version definitions are the SONAME's and NORMLIB_1.0",
          str(definitions))
    # (The C start files' weak references, which the loader may leave unbound,
    # are the only undefined entries allowed.)
    undefined = [line.split() for line in
                 build_tool("nm", "-D", "--undefined-only", library).split("\n") if line.strip()]
    check(all(kind == "w" for kind, _ in undefined),
          "it needs no symbol from elsewhere but the start files' weak references", str(undefined))

    # The header: every language version, both compilers, each use linked and run.
    include = root / "include"
    use = release_tests / "header_use.c"
    gnu = ["-Wall", "-Wextra", "-pedantic", "-Werror", f"-I{include}", f"-DEXPECTED_MAJOR={major}",
           f"-DEXPECTED_MINOR={minor}", f"-DEXPECTED_PATCH={patch}"]
    link = [f"-L{lib}", "-lnormlib"]
    uses = []
    for std in ("c89", "c99", "c11", "c17"):
        uses += [[tools["cc"], f"-std={std}", *gnu, use],
                 [tools["clang"], f"-std={std}", *gnu, use]]
    for std in ("c++98", "c++03", "c++11", "c++14", "c++17", "c++20"):
        uses += [[tools["cxx"], f"-std={std}", *gnu, "-x", "c++", use, "-x", "none"],
                 [tools["clang"], "--driver-mode=g++", f"-std={std}", *gnu, "-x", "c++", use,
                  "-x", "none"]]
    for n, args in enumerate(uses):
        program = work / f"use{n}"
        done = subprocess.run([str(a) for a in args + link + ["-o", program]],
                              capture_output=True, text=True)
        said = (done.stdout + done.stderr).strip()
        ran = subprocess.run([program], env=dict(os.environ, LD_LIBRARY_PATH=str(lib))) \
            if done.returncode == 0 else None
        what = f"{pathlib.Path(str(args[0])).name} {args[1]}"
        check(done.returncode == 0 and not said and ran.returncode == 0,
              f"{what}: the header compiles without a warning, links and fnorm(0) is 0.5",
              said or f"status {ran.returncode if ran else None}")

    # The README's C host through pkg-config.
    c_host = here / "c_host.c"
    pc_env, flags = check_pkg_config(tools["pkg-config"], root, version)
    check("-lnormlib" in flags, "its flags link -lnormlib", str(flags))
    build_tool(tools["cc"], "-O2", "-Wall", "-Wextra", "-Werror", c_host, *flags, "-o",
               work / "pc_host")
    status, bits = host_bits(work / "pc_host", root)
    check(status == 0 and bits == core_bits,
          "the pkg-config host prints the core's bits of fnorm(1.5)", f"{status}: {bits}")

    # The docs' compiler and pkg-config lines, as written, with DIR the tree
    # (through a link without spaces, as a user's DIR would be); each host
    # finds the library through its rpath.
    docs = (here.parents[1] / "docs" / "linux-and-python.md").read_text()
    recipes = re.findall(r"^    ((?:eval \"gcc|gcc) host\.c .*)$", docs, re.M)
    check(len(recipes) == 2 and any("pkg-config" in r for r in recipes),
          "the docs give a compiler line and a pkg-config line", str(recipes))
    recipe_dir = work / "recipes"
    recipe_dir.mkdir()
    (work / "DIR").symlink_to(root)
    shutil.copyfile(c_host, recipe_dir / "host.c")
    for n, recipe in enumerate(recipes):
        command = recipe.replace("DIR", str(work / "DIR")).replace("gcc ", f"{tools['cc']} ", 1)
        made = subprocess.run(["bash", "-c", command], cwd=recipe_dir, capture_output=True,
                              text=True, env=dict(os.environ, PKG_CONFIG_LIBDIR=""))
        status, bits = host_bits(recipe_dir / "host") if made.returncode == 0 else \
            (made.returncode, made.stderr)
        check(status == 0 and bits == core_bits,
              f"docs' recipe {recipe!r}: the host runs without LD_LIBRARY_PATH and prints the "
              "core's bits of fnorm(1.5)", f"{status}: {bits}")
        (recipe_dir / "host").unlink(missing_ok=True)

    # The installed header at -O2: no call dropped or merged. The core's
    # results come from the library called through ctypes, each mode set
    # before its call.
    build_tool(tools["cc"], "-O2", "-std=c99", "-Wall", "-Wextra", "-Werror",
               here / "header_flags_host.c", f"-I{include}", f"-L{lib}", "-lnormlib", "-lm",
               f"-Wl,-rpath,{lib}", "-o", work / "flags_host")
    printed = subprocess.run([work / "flags_host"], capture_output=True, text=True)
    reference = subprocess.run([sys.executable, "-c", f"""
import ctypes
lib = ctypes.CDLL({str(lib / "libnormlib.so")!r})
lib.fnorm.restype = ctypes.c_double
lib.fnorm.argtypes = [ctypes.c_double]
libm = ctypes.CDLL("libm.so.6")
libm.feclearexcept(0x3d)
lib.fnorm(float("nan"))
invalid = int(libm.fetestexcept(1) != 0)
libm.fesetround(0x800)
up = lib.fnorm(7.5)
libm.fesetround(0)
nearest = lib.fnorm(7.5)
print(invalid, ctypes.c_uint64.from_buffer(ctypes.c_double(up)).value.to_bytes(8, "big").hex(),
      ctypes.c_uint64.from_buffer(ctypes.c_double(nearest)).value.to_bytes(8, "big").hex())
"""], capture_output=True, text=True)
    said, expected = printed.stdout.split(), reference.stdout.split()
    check(len(expected) == 3 and expected[0] == "1" and expected[1] != expected[2] and
          expected[2] == core_7_5,
          "the core: fnorm(NaN) raises invalid, fnorm(7.5) differs between the two modes",
          reference.stdout + reference.stderr)
    check(printed.returncode == 0 and said == expected,
          "a host from the installed header at -O2: a discarded fnorm(NaN) keeps its invalid "
          "flag, fnorm(7.5) upward then to nearest gives each mode's result",
          f"{printed.stdout} != {reference.stdout}")

    # The C host through the CMake package.
    configured = build_tool(tools["cmake"], "-S", release_tests / "cmake_host", "-B", work / "tree",
                            "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                            f"-DCMAKE_C_COMPILER={tools['cc']}",
                            f"-DCMAKE_PREFIX_PATH={root}", f"-DHOST_SOURCE={c_host}")
    check_version_requests(configured, version)
    includes = re.findall(r"Normlib::Normlib INTERFACE_INCLUDE_DIRECTORIES: (.*)", configured)
    check(includes == [str(include)], "Normlib::Normlib hands over the moved tree's include/",
          str(includes))
    build_tool(tools["cmake"], "--build", work / "tree")
    status, bits = host_bits(work / "tree" / "host", root)
    check(status == 0 and bits == core_bits,
          "the CMake host prints the core's bits of fnorm(1.5)", f"{status}: {bits}")
    # find_package(normlib), as pkg-config spells it; the host runs on the
    # build tree's rpath that CMake gives it.
    configured = build_tool(tools["cmake"], "-S", release_tests / "cmake_host", "-B",
                            work / "lower", "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                            f"-DCMAKE_C_COMPILER={tools['cc']}", "-DNORMLIB_PACKAGE=normlib",
                            f"-DCMAKE_PREFIX_PATH={root}", f"-DHOST_SOURCE={c_host}")
    check_version_requests(configured, version)
    build_tool(tools["cmake"], "--build", work / "lower")
    status, bits = host_bits(work / "lower" / "host")
    check(status == 0 and bits == core_bits,
          "find_package(normlib): the host runs without LD_LIBRARY_PATH and prints the core's "
          "bits of fnorm(1.5)", f"{status}: {bits}")

    # A stripped install: no symbol table, no debug information, same bits.
    stripped = work / "stripped"
    build_tool(tools["cmake"], "--install", build_dir, "--prefix", stripped, "--component",
               "normlib", "--strip")
    stripped_library = stripped / "lib" / library.name
    sections = build_tool("readelf", "-S", "-W", stripped_library)
    check(".symtab" not in sections and ".debug" not in sections and
          ".debug" in build_tool("readelf", "-S", "-W", library),
          "--strip installs the library without its symbol table and debug information")
    build_tool(tools["cc"], "-O2", c_host, f"-I{stripped / 'include'}",
               f"-L{stripped / 'lib'}", "-lnormlib", f"-Wl,-rpath,{stripped / 'lib'}", "-o",
               work / "stripped_host")
    status, bits = host_bits(work / "stripped_host")
    check(status == 0 and bits == core_bits,
          "the stripped library gives the core's bits of fnorm(1.5)", f"{status}: {bits}")

    # The contract's Linux points, each in a child process of its own.
    child = f"""
import ctypes, locale, sys
before = locale.setlocale(locale.LC_ALL)
lib = ctypes.CDLL({str(library)!r})
assert locale.setlocale(locale.LC_ALL) == before, "loading changed the locale"
lib.fnorm.restype = ctypes.c_double
lib.fnorm.argtypes = [ctypes.c_double]
libm = ctypes.CDLL("libm.so.6")
FE_INVALID = 1
q = float(sys.argv[1])
if sys.argv[2] == "unmasked":
    libm.feenableexcept(FE_INVALID)
libm.feclearexcept(0x3d)
p = lib.fnorm(q)
print(p.hex(), libm.fetestexcept(FE_INVALID) != 0)
"""
    runs = {}
    for q, masks in (("nan", "masked"), ("nan", "unmasked"), ("1.5", "unmasked")):
        runs[q, masks] = subprocess.run([sys.executable, "-c", child, q, masks],
                                        capture_output=True, text=True)
    r = runs["nan", "masked"]
    check(r.returncode == 0 and r.stdout == "0x1.0000000000000p-1 True\n",
          "loading sets no locale; fnorm(NaN) is 0.5 and raises invalid while it is masked",
          f"{r.returncode}: {r.stdout}{r.stderr}")
    r = runs["nan", "unmasked"]
    check(r.returncode == -signal.SIGFPE and r.stdout == "",
          "with invalid unmasked, fnorm(NaN) traps as SIGFPE", f"{r.returncode}: {r.stderr}")
    r = runs["1.5", "unmasked"]
    check(r.returncode == 0 and r.stdout == f"{core_value.hex()} False\n",
          "with invalid unmasked, fnorm(1.5) returns the core's result without a trap",
          f"{r.returncode}: {r.stdout}{r.stderr}")

    # NORMLIB_MAX_PATH, read once at load: a path's name silently, anything
    # else said once on standard error, the results the same bits.
    loader = f"""
import ctypes
lib = ctypes.CDLL({str(library)!r})
lib.fnorm.restype = ctypes.c_double
lib.fnorm.argtypes = [ctypes.c_double]
print(lib.fnorm(1.5).hex(), lib.fnorm(-2.5).hex())
"""
    results = {}
    for value in ("sse2", "plain", "", "AVX2", "avx2 "):
        env = dict(os.environ, NORMLIB_MAX_PATH=value)
        results[value] = subprocess.run([sys.executable, "-c", loader], env=env,
                                        capture_output=True, text=True)
    uncapped = subprocess.run([sys.executable, "-c", loader], capture_output=True, text=True,
                              env={k: v for k, v in os.environ.items()
                                   if k != "NORMLIB_MAX_PATH"})
    for value, done in results.items():
        known = value in ("sse2", "plain", "")
        said = done.stderr
        check(done.returncode == 0 and done.stdout == uncapped.stdout and
              (said == "" if known else said.count("\n") == 1 and
               said.startswith(f"libnormlib: NORMLIB_MAX_PATH={value} names no walk path")),
              f"NORMLIB_MAX_PATH={value!r}: the same bits, "
              f"{'nothing said' if known else 'said once on standard error and ignored'}",
              f"{done.returncode}: {done.stdout}{said}")

finish()
