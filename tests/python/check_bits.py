#!/usr/bin/env python3
"""fnorm bit for bit everywhere it is built: the Python module (called on a
contiguous array, on a reversed view through a strided out=, and one Python
float at a time) and libnormlib.so (through a program linked with
-lnormlib) give, for every argument, the bit pattern of the core's FNORM
(its fnorm_bits program); given Normlib.dll's fnorm_bits program, the DLL
under Wine gives it too. The arguments: those of the probe programs' tests,
the edges (+-0, +-inf, quiet and signalling NaNs of both signs, the smallest
and largest subnormals, the smallest normals, +-1e308, the largest finite
numbers) and 3 000 random q in [-40, 40] from a fixed seed. The library,
the module and the DLL also with the walk capped at sse2 by NORMLIB_MAX_PATH,
the library and the DLL at every path of the core's list on the probe
arguments, the edges and 100 of the random ones, and the DLL given a value
that names no path (ignored, and silently).

With --emulated, the AArch64 build's fnorm_bits programs run under the
emulator command given (qemu-aarch64 with its system root) instead: its
libnormlib.so, on every argument, gives the x86-64 libnormlib.so's bit
patterns, and its core, on the probe and edge arguments, the x86-64 core's
(the two share their objects, as they do on x86-64). The emulated library's
arguments are split over two emulator processes, run side by side.

Every evaluator reads and writes bit patterns, 16 hexadecimal digits a line.
The Linux ones are named by the native build's file EVALUATORS; the module
runs under the interpreter named there, which has NumPy.

usage: check_bits.py EVALUATORS [fnorm_bits_dll.exe]
       check_bits.py EVALUATORS --emulated EMULATOR AARCH64_CORE AARCH64_SHARED
"""
import concurrent.futures
import math
import os
import pathlib
import random
import struct
import subprocess
import sys

from harness import walk_path_list, wine
from harness.tally import check, finish

evaluators_file = pathlib.Path(sys.argv[1])
emulated = len(sys.argv) > 2 and sys.argv[2] == "--emulated"
if emulated:
    emulator = sys.argv[3].split(";")
    emulated_core, emulated_shared = sys.argv[4:6]
dll_program = sys.argv[2] if len(sys.argv) > 2 and not emulated else None
if not evaluators_file.is_file():
    raise SystemExit(f"{evaluators_file} is missing: build the native preset first")
tools = dict(line.split("=", 1) for line in evaluators_file.read_text().splitlines() if line)


def bits(x: float) -> str:
    return struct.pack(">d", x).hex()


# The probe programs' tests: the four known result lines, the numbers of the
# reading rules' edge cases whose walks end, and the core's long walks.
PROBE_ARGUMENTS = [0.0, 1.0, -1.0, 1.5, -0.25, 7.0, 0.5, 5.0, 1e-6, 8.0, -8.0, 40.0, -40.0,
                   38.6, -38.6, 1.96, 3.0, 4.9e-324, -1.7976931348623157e308,
                   -1.3407807929942597e154, -1e200, 1.0000000000000000000000000001, -1.5,
                   -3.0, -5.0, 7.17, 38.0, -38.0, -38.5, -38.604, -38.62499999, -38.625,
                   -38.63, -39.0, -64.00001, -9.5, math.nextafter(-9.5, 0.0),
                   math.nextafter(-9.5, -math.inf), -13.0, 1e-05, 2.0 ** -16]
EDGE_BITS = ["0000000000000000", "8000000000000000", "7ff0000000000000", "fff0000000000000",
             "7ff8000000000000", "fff8000000000000", "7ff0000000000001", "fff4000000000000",
             "7ff8000000000001", "0000000000000001", "8000000000000001", "0000000000000002",
             "8000000000000002", "000fffffffffffff", "800fffffffffffff", "0010000000000000",
             "8010000000000000", bits(1e308), bits(-1e308), "7fefffffffffffff",
             "ffefffffffffffff"]
generator = random.Random(26)
RANDOM = [generator.uniform(-40.0, 40.0) for _ in range(3000)]
arguments = [bits(q) for q in PROBE_ARGUMENTS] + EDGE_BITS + [bits(q) for q in RANDOM]
stdin = "".join(a + "\n" for a in arguments)
# The shorter list for every cap: all but the last 2 900 random arguments.
FEWER = len(arguments) - 2900
# The shipped x86-64 paths.
PATHS = walk_path_list.names()[0]

fixed_count = len(PROBE_ARGUMENTS) + len(EDGE_BITS)


def results_of(output: str) -> list[str]:
    return output.split()


def capped(cap: str) -> dict:
    return dict(os.environ, NORMLIB_MAX_PATH=cap)


def native(*argv, env=None, given=None) -> list[str]:
    done = subprocess.run(list(argv), input=given or stdin, capture_output=True, text=True,
                          timeout=600, env=env)
    assert done.returncode == 0 and done.stderr == "", \
        f"{argv}: status {done.returncode}, {done.stderr[-500:]}"
    return results_of(done.stdout)


def compare(name, got, expected, given):
    differing = [(a, g, c) for a, g, c in zip(given, got, expected) if g != c]
    check(len(got) == len(expected) and not differing,
          f"{name}: the core's bits for all {len(given)} arguments",
          f"{len(got)} results, {len(differing)} differ, first (argument, got, core): "
          f"{differing[:5]}")


def run_emulated():
    """The AArch64 programs under the emulator against the x86-64 ones."""
    x86_shared = native(tools["shared"])
    x86_core = native(tools["core"])
    check(len(x86_shared) == len(arguments) and x86_core == x86_shared,
          f"the x86-64 library gives the x86-64 core's bits for all {len(arguments)} arguments")
    halves = [arguments[0::2], arguments[1::2]]

    def emulated_library(half):
        return subprocess.run(emulator + [emulated_shared], input="".join(a + "\n" for a in half),
                              capture_output=True, text=True, timeout=1800)

    with concurrent.futures.ThreadPoolExecutor(len(halves)) as pool:
        runs = list(pool.map(emulated_library, halves))
    for run in runs:
        check(run.returncode == 0 and run.stderr == "",
              "the AArch64 library runs under the emulator",
              f"status {run.returncode}, {run.stderr[-500:]}")
    got = [""] * len(arguments)
    got[0::2] = results_of(runs[0].stdout)
    got[1::2] = results_of(runs[1].stdout)
    compare("the AArch64 libnormlib.so under the emulator", got, x86_shared, arguments)
    fixed = arguments[:fixed_count]
    done = subprocess.run(emulator + [emulated_core], input="".join(a + "\n" for a in fixed),
                          capture_output=True, text=True, timeout=600)
    check(done.returncode == 0 and done.stderr == "", "the AArch64 core runs under the emulator",
          f"status {done.returncode}, {done.stderr[-500:]}")
    compare("the AArch64 core under the emulator (probe and edge arguments)",
            results_of(done.stdout), x86_core[:fixed_count], fixed)
    finish()


if emulated:
    run_emulated()

core = native(tools["core"])
check(len(core) == len(arguments), f"the core gives a result for each of {len(arguments)} "
      "arguments", str(len(core)))

module_helper = pathlib.Path(__file__).resolve().parent / "fnorm_bits_module.py"
sides = {"libnormlib.so": lambda: native(tools["shared"]),
         "libnormlib.so, NORMLIB_MAX_PATH=sse2": lambda: native(tools["shared"],
                                                                env=capped("sse2"))}
# The helper imports the module by name from the build's module folder.
module_env = dict(os.environ, PYTHONPATH=os.pathsep.join(
    [tools["module_dir"]] + ([os.environ["PYTHONPATH"]] if os.environ.get("PYTHONPATH") else [])))
for how in ("contiguous", "strided", "scalars"):
    sides[f"the module ({how})"] = lambda how=how: native(
        tools["python"], str(module_helper), how, env=module_env)
fewer = "".join(a + "\n" for a in arguments[:FEWER])
for cap in PATHS:
    sides[f"libnormlib.so, NORMLIB_MAX_PATH={cap} ({FEWER} arguments)"] = \
        lambda cap=cap: native(tools["shared"], env=capped(cap), given=fewer)
sides["the module (contiguous), NORMLIB_MAX_PATH=sse2"] = lambda: native(
    tools["python"], str(module_helper), "contiguous",
    env=dict(module_env, NORMLIB_MAX_PATH="sse2"))
if dll_program:
    def dll(cap=None, given=stdin) -> list[str]:
        # Wine hands the environment to the Windows program.
        saved = os.environ.pop("NORMLIB_MAX_PATH", None)
        if cap is not None:
            os.environ["NORMLIB_MAX_PATH"] = cap
        try:
            r = wine.run(dll_program, (), given.encode(), cwd=pathlib.Path(dll_program).parent,
                         timeout=600)
        finally:
            os.environ.pop("NORMLIB_MAX_PATH", None)
            if saved is not None:
                os.environ["NORMLIB_MAX_PATH"] = saved
        assert r.status == 0 and r.stderr == b"", r.describe()
        return results_of(r.stdout.decode())
    sides["Normlib.dll under Wine"] = dll
    sides["Normlib.dll under Wine, NORMLIB_MAX_PATH=sse2"] = lambda: dll("sse2")
    sides["Normlib.dll under Wine, NORMLIB_MAX_PATH=avx3 (no path: silent)"] = \
        lambda: dll("avx3")
    for cap in PATHS:
        sides[f"Normlib.dll under Wine, NORMLIB_MAX_PATH={cap} ({FEWER} arguments)"] = \
            lambda cap=cap: dll(cap, fewer)

for name, evaluate in sides.items():
    try:
        got = evaluate()
    except AssertionError as error:
        check(False, f"{name} gives a result for each argument", str(error))
        continue
    expected = core if len(got) != FEWER else core[:FEWER]
    compare(name, got, expected, arguments[:len(expected)])

finish()
