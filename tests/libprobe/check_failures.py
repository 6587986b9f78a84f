#!/usr/bin/env python3
"""Libprobe's failures in the plain report forms, under Wine.

A failed console statement: "Runtime error N at $ADDR" on standard error, the
back-trace line of ADDR (main, the line of the failed statement in
libprobe.cpp), one caller line (the top-level wrapper), an empty line; exit
status N. A trapped fault inside Normlib.dll: the same form on standard
output, the failure address and the core's back-trace lines described from
the library's own debug information; exit status 207 (NaN) or 205 (square
overflow). Every back-trace line with a routine or a line is checked against
addr2line on the module file that holds the address, at the address moved
from the module's load base (Wine's loader trace) to its image base.

Usage: check_failures.py EMULATOR OBJDUMP ADDR2LINE Libprobe.exe Normlib.dll libprobe.cpp
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from checklist import check, finish  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import probe_runs  # noqa: E402
import report_reading as reports  # noqa: E402

emulator, objdump, addr2line, libprobe, normlib_path, source = sys.argv[1:7]
program = probe_runs.Module(libprobe, addr2line)
library = probe_runs.Module(normlib_path, addr2line)


prompt_line = reports.source_line_of(source, "(out, prompt, 0)")
read_line = reports.source_line_of(source, "read_real")
call_line = reports.source_line_of(source, "= fnorm(Q)")


def first_instruction(module, address, load_base):
    at = address - load_base + module.image_base
    listing = subprocess.run(
        [objdump, "-d", "--no-show-raw-insn", f"--start-address={at:#x}",
         f"--stop-address={at + 16:#x}", module.path], check=True, capture_output=True,
        text=True).stdout
    m = re.search(rf"^\s+{at:x}:\s+(\S+)", listing, re.M)
    return m.group(1) if m else None


def check_backtrace(case, lines, bases, expected):
    """lines: the back-trace lines of a report. expected: for the first lines,
    (module, routine, source line or None for 'whatever addr2line says')."""
    exe_base = bases.get(os.path.basename(libprobe).lower())
    dll_base = bases.get("normlib.dll")
    if not check(exe_base is not None and dll_base is not None,
                 f"{case}: the loader trace gives both load bases", str(bases)):
        return
    parsed = [reports.BACKTRACE_LINE.fullmatch(l) for l in lines]
    check(all(parsed), f"{case}: every back-trace line has the line form",
          str([l for l, p in zip(lines, parsed) if not p]))
    for i, (m, line) in enumerate(zip(parsed, lines)):
        if not m:
            continue
        address = int(m.group("address"), 16)
        if i < len(expected):
            module, routine, source_line = expected[i]
            base = exe_base if module is program else dll_base
            name = os.path.basename(module.path)
            if not check(module.contains(address, base),
                         f"{case}: line {i + 1} address lies in {name}", line):
                continue
            a_routine, a_file, a_line = module.describe(address, base)
            want = f"  ${address:016X}  {routine},  line {a_line} of {a_file}"
            check(line == want and a_routine == routine,
                  f"{case}: line {i + 1} is {routine} of {name} as addr2line describes it",
                  f"{line!r} vs addr2line {a_routine} {a_file}:{a_line}")
            if source_line is not None:
                check(a_line == str(source_line), f"{case}: line {i + 1} names source line {source_line}",
                      a_line)
        else:
            # Outside the system's own code: only start-up, runtime and system
            # code remain, which carry no line information of their own files.
            for module, base in ((program, exe_base), (library, dll_base)):
                if module.contains(address, base):
                    _, a_file, a_line = module.describe(address, base)
                    described = a_file not in ("??", "") and a_line not in ("0", "?", "")
                    check(m.group("routine") is None and not described,
                          f"{case}: line {i + 1} is address-only, as addr2line finds no line",
                          f"{line!r}, addr2line {a_file}:{a_line}")


def masked(data):
    return re.sub(rb"\$[0-9A-F]{16}", b"$ADDRESS", data)


def runs(case, stdin_bytes, **kwargs):
    """A clean run (exact streams) and a traced run (load bases); both must
    give the same texts apart from the addresses."""
    clean = probe_runs.run(emulator, libprobe, stdin_bytes, **kwargs)
    traced = probe_runs.run(emulator, libprobe, stdin_bytes, loader_trace=True, **kwargs)
    check(clean.status == traced.status and masked(clean.out or b"") == masked(traced.out or b"")
          and masked(clean.err) == masked(traced.err),
          f"{case}: the traced run writes what the clean run writes",
          f"{clean.status}/{traced.status} {clean.out!r} {clean.err!r} / {traced.out!r} {traced.err!r}")
    return clean, traced


def run_time_error_case(case, stdin_bytes, number, statement_line, prompt_expected=True, **kwargs):
    clean, traced = runs(case, stdin_bytes, **kwargs)
    check(clean.status == number, f"{case}: exit status {number}", str(clean.status))
    if prompt_expected:
        check(clean.out == b"q = ", f"{case}: standard output holds the prompt alone", repr(clean.out))
    for run_ in (clean, traced):
        try:
            lines = reports.report_lines(run_.err)
        except AssertionError as e:
            check(False, f"{case}: report lines end with CR LF", str(e))
            return
        if not check(len(lines) == 4 and lines[3] == "",
                     f"{case}: four lines on standard error, the last one empty", str(lines)):
            return
        m = re.fullmatch(rf"Runtime error {number} at {reports.ADDRESS}", lines[0])
        if not check(m is not None, f"{case}: first line 'Runtime error {number} at $...'", lines[0]):
            return
        check(lines[1].startswith(f"  ${m.group(1)}"),
              f"{case}: the back-trace starts at the error address", lines[1])
        if run_ is traced:
            check_backtrace(case, lines[1:3], traced.bases, [(program, "main", statement_line)])
            # The one caller line: main's return into the top-level wrapper,
            # just after the wrapper's call of main.
            caller = int(reports.BACKTRACE_LINE.fullmatch(lines[2]).group("address"), 16)
            at = caller - traced.bases[os.path.basename(libprobe).lower()] + program.image_base
            listing = subprocess.run(
                [objdump, "-d", f"--start-address={at - 5:#x}", f"--stop-address={at:#x}",
                 program.path], check=True, capture_output=True, text=True).stdout
            check(re.search(r"\scall\s+[0-9a-f]+ <main>", listing) is not None,
                  f"{case}: the caller line is the return address of the call of main", hex(at))


def fault_case(case, stdin_bytes, number, instruction, expected):
    clean, traced = runs(case, stdin_bytes)
    check(clean.status == number, f"{case}: exit status {number}", str(clean.status))
    check(clean.err == b"", f"{case}: nothing on standard error", repr(clean.err))
    for run_ in (clean, traced):
        if not check(run_.out.startswith(b"q = "), f"{case}: the prompt, then the report", repr(run_.out)):
            return
        try:
            lines = reports.report_lines(run_.out[4:])
        except AssertionError as e:
            check(False, f"{case}: report lines end with CR LF", str(e))
            return
        m = re.fullmatch(rf"Runtime error {number} at {reports.ADDRESS}", lines[0])
        if not check(m is not None, f"{case}: first line 'Runtime error {number} at $...'", lines[0]):
            return
        check(lines[-1] == "" and "" not in lines[1:-1], f"{case}: one empty line ends the report",
              str(lines))
        trace = lines[1:-1]
        check(len(expected) <= len(trace) <= 17, f"{case}: the fault's line and at most 16 caller lines",
              str(len(trace)))
        check(trace[0].startswith(f"  ${m.group(1)}"), f"{case}: the back-trace starts at the failure address",
              trace[0])
        check(not any("Surface" in l for l in lines), f"{case}: nothing of the result line")
        if run_ is traced:
            address = int(m.group(1), 16)
            base = traced.bases.get("normlib.dll", 0)
            check(library.contains(address, base), f"{case}: the failure address lies inside Normlib.dll",
                  f"{address:#x}, base {base:#x}")
            found = first_instruction(library, address, base)
            check(found is not None and found.lstrip("v").startswith(instruction),
                  f"{case}: the failure address is a {instruction}", str(found))
            check_backtrace(case, trace, traced.bases, expected)


run_time_error_case("malformed number 1,5", b"1,5\r\n\r\n", 106, read_line)
run_time_error_case("empty input", b"", 106, read_line)
# /dev/full takes no bytes: the flush of the prompt fails (101).
with open("/dev/full", "wb") as full:
    run_time_error_case("standard output refuses the prompt", b"1\r\n\r\n", 101, prompt_line,
                        prompt_expected=False, stdout=full)
# A read that fails with an operating-system error other than a broken pipe:
# standard input is a directory.
with tempfile.TemporaryDirectory() as folder:
    directory = os.open(folder, os.O_RDONLY)
    try:
        clean = probe_runs.run(emulator, libprobe, None, stdin=directory)
        number = clean.status
        check(number not in (0, 106) and clean.out == b"q = ",
              "a failed read ends the run after the prompt with its own number",
              f"{number} {clean.out!r} {clean.err!r}")
        if number not in (0, 106):
            run_time_error_case(f"failed read (error {number})", None, number, read_line,
                                stdin=directory)
    finally:
        os.close(directory)

fault_case("NaN", b"nan\r\n\r\n", 207, "comisd",
           [(library, "FNORM", None), (program, "main", call_line)])
fault_case("square overflow", b"-1.3407807929942597e154\r\n\r\n", 205, "mulsd",
           [(library, "TRAPEZE_NORMALE", None), (library, "FNORM", None),
            (program, "main", call_line)])

finish()
