#!/usr/bin/env python3
"""The AArch64 libnormlib.so as a Linux user on ARM64 gets it: the install
step of the AArch64 build into a fresh folder, moved elsewhere; the files and
links installed, an AArch64 shared object with the x86-64 library's SONAME,
fnorm alone in its dynamic symbol table, nothing needed from elsewhere but
the C library's getauxval, and fused multiply-adds in the certified steps
alone; the README's C host built against the moved tree with the
cross compiler and run under the emulator, printing the x86-64 core's bits
of fnorm(1.5); and a host of the header's floating-point contract: a NaN
gives 0.5 and raises invalid, 1.5 raises none of invalid, zero-divide,
overflow and underflow, and |q| beyond 37.3 raises underflow.

usage: check_aarch64_install.py BUILD_DIR VERSION EMULATOR EVALUATORS TOOL=PATH...
  (EMULATOR a ;-separated command; EVALUATORS the native build's
  fnorm_evaluators.txt, which names its core's fnorm_bits; tools: cmake, cc,
  readelf, nm, objdump)
"""
import os
import pathlib
import re
import struct
import subprocess
import sys
import tempfile

from harness.hosts import build_tool, install_linux_library
from harness.tally import check, finish

build_dir, version, emulator, evaluators = sys.argv[1:5]
emulator = emulator.split(";")
evaluators_file = pathlib.Path(evaluators)
if not evaluators_file.is_file():
    raise SystemExit(f"{evaluators_file} is missing: build the native preset first")
x86_core = dict(line.split("=", 1) for line in evaluators_file.read_text().splitlines()
                if line)["core"]
tools = dict(arg.split("=", 1) for arg in sys.argv[5:])
here = pathlib.Path(__file__).resolve().parent
major = version.split(".")[0]


def x86_bits(q_bits: str) -> str:
    return subprocess.run([x86_core], input=q_bits + "\n", capture_output=True, text=True,
                          check=True).stdout.strip()


with tempfile.TemporaryDirectory() as work:
    work = pathlib.Path(work)
    root = install_linux_library(tools["cmake"], build_dir, work, major, version)
    lib = root / "lib"
    library = lib / f"libnormlib.so.{version}"

    header = build_tool(tools["readelf"], "-h", "-W", library)
    check(re.search(r"Machine:\s+AArch64", header) is not None, "an AArch64 shared object",
          header)
    dynamic = build_tool(tools["readelf"], "-d", "-W", library)
    sonames = re.findall(r"\(SONAME\)\s+Library soname: \[(.*)\]", dynamic)
    check(sonames == [f"libnormlib.so.{major}"], "the SONAME of the x86-64 library",
          str(sonames))
    # The one thing it takes from the C library: getauxval, by which it
    # finds at load what the CPU runs (the x86-64 library asks CPUID).
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", dynamic)
    check(needed == ["libc.so.6"], "it needs the C library alone", str(needed))
    defined = [line.split()[1:] for line in
               build_tool(tools["nm"], "-D", "--defined-only", library).split("\n")
               if line.strip()]
    check(defined == [["A", "NORMLIB_1.0"], ["T", "fnorm@@NORMLIB_1.0"]],
          "fnorm, a function, is the only symbol it exports, as fnorm@@NORMLIB_1.0 (the "
          "x86-64 library's version)", str(defined))
    undefined = [line.split() for line in
                 build_tool(tools["nm"], "-D", "--undefined-only", library).split("\n")
                 if line.strip()]
    strong = [name for kind, name in undefined if kind != "w"]
    check(strong == ["getauxval@GLIBC_2.17"],
          "it needs no symbol from elsewhere but getauxval and the start files' weak references",
          str(undefined))

    # GCC fuses a*b + c wherever AArch64 has a fused multiply-add unless the
    # build says -ffp-contract=off: the only fused instructions are the
    # certified approximation's, inside the certified steps built on
    # NeonFmaOps (their run routine, into which the steps are inlined).
    code = build_tool(tools["objdump"], "-d", "-C", "--no-show-raw-insn", library)
    fused_in = {}
    routine = None
    for line in code.splitlines():
        heading = re.match(r"[0-9a-f]+ <(.*)>:$", line)
        if heading:
            routine = heading.group(1)
        elif re.search(r"\tf(?:n?madd|n?msub|ml[as])\s", line):
            fused_in[routine] = fused_in.get(routine, 0) + 1
    certified = [r for r in fused_in
                 if r.startswith("auto utrapeze::lanes::NeonFmaOps::run<") and
                 "walk_steps_certified" in r]
    elsewhere = [r[:120] for r in fused_in if r not in certified]
    check(certified and not elsewhere,
          "fused multiply-adds in the certified NEON steps and nowhere else",
          f"certified routines with them: {len(certified)}; others: {elsewhere}")

    flags = [f"-I{root / 'include'}", f"-L{lib}", "-lnormlib", f"-Wl,-rpath,{lib}"]
    hosts = {}
    for name, source, libraries in (("c_host", here / "c_host.c", []),
                                    ("contract_host", here / "fp_contract_host.c", ["-lm"])):
        hosts[name] = work / name
        build_tool(tools["cc"], "-std=c11", "-O2", "-Wall", "-Wextra", "-Werror", source,
                   *flags, *libraries, "-o", hosts[name])

    done = subprocess.run(emulator + [str(hosts["c_host"])], capture_output=True, text=True)
    printed = re.fullmatch(r"fnorm\(1\.5\) = \S+, bits ([0-9a-f]{16})\n", done.stdout)
    want = x86_bits("3ff8000000000000")
    check(done.returncode == 0 and printed is not None and printed.group(1) == want,
          "the README's C host prints the x86-64 core's bits of fnorm(1.5)",
          f"{done.returncode}: {done.stdout}{done.stderr}")

    arguments = ["nan", "1.5", "-40", "37.4", "-37.2"]
    done = subprocess.run(emulator + [str(hosts["contract_host"])] + arguments,
                          capture_output=True, text=True)
    got = dict(line.split(" ", 1) for line in done.stdout.splitlines())
    check(done.returncode == 0 and sorted(got) == sorted(arguments), "the contract host runs",
          f"{done.returncode}: {done.stdout}{done.stderr}")
    expected = {"nan": "3fe0000000000000 invalid",
                "1.5": want,
                "-40": x86_bits(struct.pack(">d", -40.0).hex()) + " underflow",
                "37.4": x86_bits(struct.pack(">d", 37.4).hex()) + " underflow",
                "-37.2": x86_bits(struct.pack(">d", -37.2).hex())}
    for q, line in expected.items():
        check(got.get(q) == line, f"fnorm({q}): the x86-64 core's bits, and the flags "
              "of invalid, zero-divide, overflow and underflow the header lists for it",
              f"{got.get(q)} against {line}")

finish()
