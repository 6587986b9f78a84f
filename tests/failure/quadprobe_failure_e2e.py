"""End-to-end test of Quadprobe's failure reports under Wine: every failure
ends with the unhandled-exception report on standard error and status 217;
the back-trace lines are checked against addr2line on Quadprobe.exe, and the
lines of the read statement and of the call of FNORM are looked up in the
program's source.

usage: quadprobe_failure_e2e.py WINE_RUN ADDR2LINE QUADPROBE_EXE QUADPROBE_SOURCE PROBE_EXE LAUNCHER_EXE

PROBE_EXE is a failure test program; it tells which operating-system error a
failed read gives on this platform. LAUNCHER_EXE starts a program with a
standard-input handle that names nothing."""

import os
import re
import subprocess
import sys

import report_checks as rc

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import report_reading as reports  # noqa: E402

wine_run, addr2line, program, source, probe, launcher = sys.argv[1:7]


def source_line(pattern):
    """The one line of the program source that matches the pattern."""
    with open(source, encoding="utf-8") as f:
        found = [n for n, text in enumerate(f, 1) if re.search(pattern, text)]
    assert len(found) == 1, "%r matches lines %s of %s" % (pattern, found, source)
    return found[0]


read_line = source_line(r"read_real\s*\(")
call_line = source_line(r"\bFNORM\s*\(|\bfnorm\s*\(")
base = rc.load_bases(wine_run, program, stdin=b"1\r\n\r\n")[os.path.basename(program).lower()]
modules = {program: base}


def report(stdin, class_message, **redirect):
    """Runs Quadprobe and checks the common shape of its report; returns the
    back-trace lines."""
    run = rc.run(wine_run, program, stdin=stdin, **redirect)
    assert run.rc == 217, run.rc
    if "stdout_path" not in redirect:
        assert run.stdout == b"q = ", "standard output after the failure: %r" % run.stdout
    lines = reports.report_lines(run.stderr)
    m = rc.FIRST_LINE.match(lines[0])
    assert m, lines
    assert lines[1] == class_message, lines
    assert lines[-1] == "", lines
    traces = rc.check_backtraces(lines[2:-1], addr2line, modules)
    assert traces[0] == int(m.group(1), 16), "first line's address is not the trace's"
    assert 2 <= len(traces) <= 17, len(traces)
    return lines[2:-1]


def names(line, routine, number=None):
    if number is None:
        assert re.match(r"^  \$[0-9A-F]{16}  %s, " % routine, line), line
    else:
        assert line.endswith("  %s,  line %d of quadprobe.cpp" % (routine, number)), \
            "%r, expected %s line %d" % (line, routine, number)


@rc.case("malformed numbers: EInOutError at the read statement")
def _():
    for stdin in (b"1,5\r\n\r\n", b"1e\r\n\r\n", b""):
        lines = report(stdin, "EInOutError: Invalid input")
        names(lines[0], "main", read_line)
        # The program body's return into the top-level wrapper comes next,
        # without line information.
        assert len(lines[1]) == 19, lines[1]


@rc.case("nan: EInvalidOp at the first comparison in FNORM")
def _():
    for stdin in (b"nan\r\n\r\n", b"-Nan\r\n\r\n"):
        lines = report(stdin, "EInvalidOp: Invalid floating point operation")
        names(lines[0], "FNORM")
        names(lines[1], "main", call_line)
        assert len(lines[2]) == 19, lines[2]


@rc.case("-1.3407807929942597e154: EOverflow at the squaring in TRAPEZE_NORMALE")
def _():
    lines = report(b"-1.3407807929942597e154\r\n\r\n", "EOverflow: Floating point overflow")
    names(lines[0], "TRAPEZE_NORMALE")
    names(lines[1], "FNORM")
    names(lines[2], "main", call_line)
    assert len(lines[3]) == 19, lines[3]


@rc.case("-1.3407807929942596e154 does not overflow at the first squaring")
def _():
    # Its walk is long; whatever it does later, no report comes in the first seconds.
    try:
        run = rc.run(wine_run, program, stdin=b"-1.3407807929942596e154\r\n\r\n", timeout=5)
        assert b"EOverflow" not in run.stderr, run.stderr
    except subprocess.TimeoutExpired:
        pass


@rc.case("a failed write: Disk Full, status 217")
def _():
    lines = report(b"1.5\r\n\r\n", "EInOutError: Disk Full", stdout_path="/dev/full")
    names(lines[0], "main")


# What a failed read reports: the operating-system error e becomes the
# pending I/O error (the console's table), which the error hook turns into an exception object.
def pending_from_os_error(e):
    return {32: 5, 112: 101, 145: 5, 183: 5, 206: 3}.get(e, e + 131 if 19 <= e <= 31 else e)


HOOK_OBJECT = {1: "EOutOfMemory: Out of memory", 203: "EOutOfMemory: Out of memory",
          5: "EInOutError: Access denied", 6: "EInOutError: Invalid file handle",
          3: "EInOutError: Invalid filename", 101: "EInOutError: Disk Full"}


@rc.case("a failed read (standard input closed, or a directory): the error hook's object")
def _():
    for how in ("closed", "directory"):
        redirect = {"stdin": "closed"} if how == "closed" else {"stdin_path": "/tmp"}
        probe_run = rc.run(wine_run, probe, ["read-error"], **redirect)
        error = int(probe_run.stdout.split()[2])  # "q = <error> Surface = done"
        expected = HOOK_OBJECT[pending_from_os_error(error)]
        run = rc.run(wine_run, program, **redirect)
        assert run.rc == 217, run.rc
        assert run.stdout == b"q = ", run.stdout
        lines = reports.report_lines(run.stderr)
        assert rc.FIRST_LINE.match(lines[0]), lines
        assert lines[1] == expected, (how, error, lines)
        rc.check_backtraces(lines[2:-1], addr2line, modules)
        names(lines[2], "main", read_line)


@rc.case("a failed read (standard input an invalid handle): EInOutError: Invalid file handle")
def _():
    windows_path = "Z:" + os.path.abspath(program).replace("/", "\\")
    run = rc.run(wine_run, launcher, [windows_path])
    assert run.rc == 217, run.rc
    assert run.stdout == b"q = ", run.stdout
    lines = reports.report_lines(run.stderr)
    assert rc.FIRST_LINE.match(lines[0]), lines
    assert lines[1] == "EInOutError: Invalid file handle", lines
    assert lines[-1] == "", lines
    rc.check_backtraces(lines[2:-1], addr2line, modules)
    names(lines[2], "main", read_line)


@rc.case("a report that cannot be written still ends with 217")
def _():
    for stdin in (b"1,5\r\n", b"nan\r\n"):
        run = rc.run(wine_run, program, stdin=stdin, stderr_path="/dev/full", timeout=30)
        assert run.rc == 217, run.rc
        assert run.stdout == b"q = ", run.stdout


@rc.case("a normal run writes nothing on standard error")
def _():
    run = rc.run(wine_run, program, stdin=b"1.5\r\n\r\n")
    assert (run.rc, run.stderr) == (0, b""), vars(run)
    assert run.stdout == b"q = Surface =  9.3319279872946925E-001\r\n", run.stdout


rc.finish()
