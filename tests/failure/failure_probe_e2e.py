"""End-to-end test of the failure road in both forms, on the two failure
test programs under Wine: report texts, streams, exit statuses, and every
back-trace line against addr2line on the same module.

usage: failure_probe_e2e.py ADDR2LINE LAYER_EXE PLAIN_EXE SOURCE"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

import harness

addr2line, layer, plain, source = sys.argv[1:5]


def loaded(program):
    """The program and, where it loads it, Normlib.dll, as loaded in a run."""
    bases = harness.run(program, ["ok"], loader_trace=True).bases
    found = [harness.Module(program, addr2line, bases[os.path.basename(program).lower()])]
    library = os.path.join(os.path.dirname(program), "Normlib.dll")
    if "normlib.dll" in bases:
        found.append(harness.Module(library, addr2line, bases["normlib.dll"]))
    return found


modules = {layer: loaded(layer), plain: loaded(plain)}
assert len(modules[plain]) == 2, "Normlib.dll is not loaded by the plain-form program"


def caller_part(lines):
    # The report without its heading lines and without the closing empty line.
    assert lines[-1] == "", lines
    return lines[:-1]


def unhandled(run, klass_message, program):
    assert run.stdout.endswith(b"q = "), run.stdout  # nothing after the prompt
    assert run.stdout.count(b"q = ") == 1, run.stdout
    lines = harness.report_lines(run.stderr)
    m = harness.UNHANDLED_FIRST_LINE.fullmatch(lines[0])
    assert m, lines[0]
    assert lines[1] == klass_message, lines[1]
    traces = harness.check_backtraces(caller_part(lines)[2:], modules[program])
    assert traces[0] == int(m.group(1), 16), "first line's address differs from the trace's"
    assert 1 <= len(traces) <= 17, len(traces)
    assert run.status == 217, run.status
    return lines[2:]


def routine_line(line, routine, number):
    want = "  %s,  line %d of failure_probe.cpp" % (routine, number)
    assert line.endswith(want), "%r does not end with %r" % (line, want)


def marked_frames(lines, *frames):
    """The first back-trace lines name the routines and the source lines
    marked in failure_probe.cpp: frames are (routine, marker) pairs."""
    for line, (routine, marker) in zip(lines, frames, strict=False):
        routine_line(line, routine, harness.source_line_of(source, marker))


io_line = harness.source_line_of(source, "line:io-check")


@harness.case("exception layer: run-time errors of the I/O check")
def _():
    for scenario, text in [("io106", "EInOutError: Invalid input"),
                           ("io7", "EInOutError: Unknown Run-Time error : 007"),
                           ("io150", "EInOutError: Unknown Run-Time error : 150"),
                           ("io232", "ENoThreadSupport: Threads not supported. "
                                     "Recompile program with thread driver."),
                           ("io1", "EOutOfMemory: Out of memory"),
                           ("io204", "EInvalidPointer: Invalid pointer operation")]:
        lines = unhandled(harness.run(layer, [scenario]), text, layer)
        routine_line(lines[0], "main", io_line)
        # The first caller is the return of the program body into the wrapper,
        # which has no line information.
        assert len(lines[1]) == 19, lines[1]


@harness.case("exception layer: invalid operation at the comparison")
def _():
    lines = unhandled(harness.run(layer, ["nan"]),
                      "EInvalidOp: Invalid floating point operation", layer)
    marked_frames(lines, ("CHECKED", "line:compare"), ("main", "line:call-nan"))


@harness.case("exception layer: overflow at the squaring, and just below it none")
def _():
    lines = unhandled(harness.run(layer, ["overflow"]),
                      "EOverflow: Floating point overflow", layer)
    marked_frames(lines, ("SQUARE_OF", "line:square"), ("CHECKED", "line:call-square"),
                  ("main", "line:call-overflow"))
    run = harness.run(layer, ["nooverflow"])
    assert (run.status, run.stdout, run.stderr) == (0, b"q = Surface = done\r\n", b""), run.describe()


@harness.case("exception layer: access violation and a foreign exception code")
def _():
    unhandled(harness.run(layer, ["access"]), "EAccessViolation: Access violation", layer)
    unhandled(harness.run(layer, ["external"]),
              "EExternalException: External exception E0ABCDEF", layer)


@harness.case("exception layer: a failed write gives Disk Full")
def _():
    run = harness.run(layer, ["ok"], stdout_to="/dev/full")
    lines = harness.report_lines(run.stderr)
    assert lines[1] == "EInOutError: Disk Full", lines
    routine_line(harness.check_backtraces(lines[2:3], modules[layer]) and lines[2], "main",
                 harness.source_line_of(source, "line:flush-check"))
    assert run.status == 217, run.status


@harness.case("exception layer: a report that cannot be written ends with 217")
def _():
    for scenario in ["io106", "nan", "overflow"]:
        run = harness.run(layer, [scenario], stderr_to="/dev/full", timeout=30)
        assert run.status == 217, (scenario, run.status)
        assert run.stdout == b"q = ", run.stdout


@harness.case("normal runs write nothing on standard error")
def _():
    for program in (layer, plain):
        run = harness.run(program, ["ok"])
        assert (run.status, run.stdout, run.stderr) == (0, b"q = Surface = done\r\n", b""), run.describe()


@harness.case("plain form: run-time error report on standard error, number as status")
def _():
    for scenario, number in [("io106", 106), ("io7", 7), ("io232", 232), ("io1", 1)]:
        run = harness.run(plain, [scenario])
        assert run.status == number, (scenario, run.status)
        assert run.stdout == b"q = ", run.stdout
        lines = harness.report_lines(run.stderr)
        m = harness.PLAIN_FIRST_LINE.fullmatch(lines[0])
        assert m and int(m.group(1)) == number, lines[0]
        # Its back-trace line and exactly one caller line: the wrapper.
        assert len(lines) == 4 and lines[3] == "", lines
        traces = harness.check_backtraces(lines[1:3], modules[plain])
        assert traces[0] == int(m.group(2), 16)
        routine_line(lines[1], "main", io_line)
        assert len(lines[2]) == 19, lines[2]


@harness.case("plain form: fault report on standard output, number as status")
def _():
    for scenario, number, routine, marker in [("nan", 207, "CHECKED", "line:compare"),
                                              ("overflow", 205, "SQUARE_OF", "line:square"),
                                              ("access", 216, "READ_ZERO", None),
                                              ("external", 255, None, None)]:
        run = harness.run(plain, [scenario])
        assert run.status == number, (scenario, run.status)
        assert run.stderr == b"", run.stderr
        assert run.stdout.startswith(b"q = "), run.stdout
        lines = harness.report_lines(run.stdout[4:])
        m = harness.PLAIN_FIRST_LINE.fullmatch(lines[0])
        assert m and int(m.group(1)) == number, lines[0]
        traces = harness.check_backtraces(caller_part(lines)[1:], modules[plain])
        assert traces[0] == int(m.group(2), 16)
        assert len(traces) <= 17
        if marker:
            routine_line(lines[1], routine, harness.source_line_of(source, marker))


@harness.case("start-up loads x87 control word 1332 and MXCSR 1900 in both forms")
def _():
    for program in (layer, plain):
        run = harness.run(program, ["controls"])
        assert run.stdout == b"q = 1332 1900 Surface = done\r\n", run.stdout


@harness.case("the guarded frame read of the frame-link walk survives unreadable memory")
def _():
    run = harness.run(plain, ["guard"])
    assert (run.status, run.stdout) == (0, b"q = 001 12345678 Surface = done\r\n"), run.describe()


@harness.case("multiple-trap code: the number comes from the flags saved with the fault")
def _():
    # The handler resets MXCSR before the report; both forms must still give
    # the overflow that the fault-time flags name, not "no flag" (255).
    lines = unhandled(harness.run(layer, ["multiple"]),
                      "EOverflow: Floating point overflow", layer)
    assert lines[2].endswith("  main,  line %d of failure_probe.cpp"
                             % harness.source_line_of(source, "line:call-multiple")), lines[2]
    run = harness.run(plain, ["multiple"])
    assert run.status == 205, run.status
    assert harness.report_lines(run.stdout[4:])[0].startswith("Runtime error 205 at $"), run.stdout


@harness.case("core faults: FNORM linked in (exception layer) and inside Normlib (plain form)")
def _():
    nan_line = harness.source_line_of(source, "line:call-fnorm-nan")
    overflow_line = harness.source_line_of(source, "line:call-fnorm-overflow")
    lines = unhandled(harness.run(layer, ["fnorm-nan"]),
                      "EInvalidOp: Invalid floating point operation", layer)
    assert "  FNORM,  line " in lines[0] and lines[0].endswith(" of utrapeze.cpp"), lines[0]
    routine_line(lines[1], "main", nan_line)
    lines = unhandled(harness.run(layer, ["fnorm-overflow"]),
                      "EOverflow: Floating point overflow", layer)
    assert "  TRAPEZE_NORMALE,  line " in lines[0], lines[0]
    assert "  FNORM,  line " in lines[1], lines[1]
    routine_line(lines[2], "main", overflow_line)
    library = modules[plain][1]
    for scenario, number, names, line in [("fnorm-nan", 207, ["FNORM"], nan_line),
                                          ("fnorm-overflow", 205,
                                           ["TRAPEZE_NORMALE", "FNORM"], overflow_line)]:
        run = harness.run(plain, [scenario])
        assert (run.status, run.stderr) == (number, b""), (run.status, run.stderr)
        lines = harness.report_lines(run.stdout[4:])
        m = harness.PLAIN_FIRST_LINE.fullmatch(lines[0])
        assert m and int(m.group(1)) == number, lines[0]
        address = int(m.group(2), 16)
        assert library.contains(address), "not inside Normlib"
        harness.check_backtraces(caller_part(lines)[1:], modules[plain])
        for i, name in enumerate(names):
            assert "  %s,  line " % name in lines[1 + i], lines[1 + i]
        routine_line(lines[1 + len(names)], "main", line)


def section_span(path, wanted):
    """File offset and size of a section, long names looked up in the COFF
    string table."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    symbols, symbol_count = struct.unpack_from("<II", data, pe + 12)
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    strings = symbols + 18 * symbol_count
    for i in range(count):
        header = pe + 24 + optional_size + 40 * i
        name = data[header:header + 8].rstrip(b"\0").decode()
        if name.startswith("/"):
            start = strings + int(name[1:])
            name = data[start:data.index(b"\0", start)].decode()
        virtual_size, _, raw_size, raw_offset = struct.unpack_from("<IIII", data, header + 8)
        if name == wanted:
            return raw_offset, min(virtual_size, raw_size)
    raise AssertionError(wanted + " not found")


@harness.case("a fault while the report is written: a second report follows, status 217")
def _():
    run = harness.run(layer, ["nested"], timeout=30)
    assert run.status == 217, run.status
    lines = harness.report_lines(run.stderr)
    # The broken report got as far as its first line; the fault inside it is
    # reported in full.
    assert lines[0] == "An unhandled exception occurred at $0000000000001234:", lines
    assert harness.UNHANDLED_FIRST_LINE.fullmatch(lines[1]), lines
    assert lines[2] == "EAccessViolation: Access violation", lines
    assert lines[-1] == "", lines
    traces = harness.check_backtraces(lines[3:-1], modules[layer])
    assert traces[0] == int(harness.UNHANDLED_FIRST_LINE.fullmatch(lines[1]).group(1), 16)
    assert 2 <= len(traces) <= 17, len(traces)


def routine_at(program, address):
    """The routine that addr2line names for a run-time address in the program."""
    module = modules[program][0]
    answer = module.positions([address])[address]
    return answer[0] if answer else None


@harness.case("a fault inside the report of a fault inside a report ends the process, nothing more")
def _():
    # The program fails (an access violation, or run-time error 106), and the
    # first write of its report faults with a division by zero (the stream
    # empties its buffer before the write, so that line is lost). The report
    # of that fault starts at once and writes its first line; its next write
    # faults with an access violation, which ends the process.
    for program, scenario, stream, head in [
            (layer, "twice", "stderr", harness.UNHANDLED_FIRST_LINE),
            (layer, "twice-io", "stderr", harness.UNHANDLED_FIRST_LINE),
            (plain, "twice", "stdout", harness.PLAIN_FIRST_LINE),
            (plain, "twice-io", "stdout", harness.PLAIN_FIRST_LINE)]:
        run = harness.run(program, [scenario], timeout=30)
        assert run.stdout.startswith(b"q = "), (scenario, run.stdout)
        lines = harness.report_lines(run.stdout[4:] if stream == "stdout" else run.stderr)
        assert len(lines) == 1, (scenario, lines)
        m = head.fullmatch(lines[0])
        assert m, (scenario, lines)
        assert "faulting_write" in (routine_at(program, int(m.groups()[-1], 16)) or ""), lines
        if program == layer:
            assert (run.status, run.stdout) == (217, b"q = "), (scenario, run.status, run.stdout)
        else:
            # The status of the failure whose report was being written when
            # the last fault came: the division by zero, 200, not the access
            # violation's 216 nor the run-time error's 106. The plain fault
            # report goes to standard output also when the fault came in the
            # run-time error report on standard error.
            assert m.group(1) == "200", (scenario, lines)
            assert (run.status, run.stderr) == (200, b""), (scenario, run.status, run.stderr)


@harness.case("missing or damaged debug information: address-only lines, no crash")
def _():
    strip = addr2line.replace("addr2line", "strip")
    with tempfile.TemporaryDirectory() as folder:
        stripped = os.path.join(folder, "stripped.exe")
        shutil.copy(layer, stripped)
        subprocess.run([strip, "--strip-debug", stripped], check=True)
        damaged = {}
        for section in (".debug_info", ".debug_abbrev", ".debug_line"):
            path = os.path.join(folder, "damaged%s.exe" % section.replace(".", "_"))
            shutil.copy(layer, path)
            offset, size = section_span(path, section)
            with open(path, "r+b") as f:
                f.seek(offset + 11)
                f.write(bytes([0xFF, 0x80, 0x00] * ((size - 11) // 3)))
            damaged[section] = path
        for program in [stripped] + list(damaged.values()):
            for scenario in ("io106", "nan"):
                run = harness.run(program, [scenario], timeout=30)
                assert run.status == 217, (program, scenario, run.status)
                lines = harness.report_lines(run.stderr)
                assert harness.UNHANDLED_FIRST_LINE.fullmatch(lines[0]) and lines[-1] == "", lines
                traces = lines[2:-1]
                assert len(traces) >= 2, lines
                for line in traces:
                    assert harness.BACKTRACE_LINE.fullmatch(line), line
                if program == stripped:
                    assert all(len(line) == 19 for line in traces), lines


@harness.case("plain form: a failed write gives 101 on standard error")
def _():
    run = harness.run(plain, ["ok"], stdout_to="/dev/full")
    assert run.status == 101, run.status
    lines = harness.report_lines(run.stderr)
    assert lines[0].startswith("Runtime error 101 at $"), lines


harness.finish()
