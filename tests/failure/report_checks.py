"""Shared checks of the failure reports for the end-to-end tests: runs a
Windows program under Wine, parses its report and compares every back-trace
line with what x86_64-w64-mingw32-addr2line says about the same address in
the same module file."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from report_reading import addr2line_positions, loaded_modules, pe_layout  # noqa: E402
from report_reading import wine_debug_environment  # noqa: E402

FIRST_LINE = re.compile(r"^An unhandled exception occurred at \$([0-9A-F]{16}):$")
PLAIN_FIRST_LINE = re.compile(r"^Runtime error (\d+) at \$([0-9A-F]{16})$")
BACKTRACE = re.compile(r"^  \$([0-9A-F]{16})(.*)$")


failures = []


def case(name):
    """Runs the decorated test case at once and prints its verdict; a failed
    assertion or a run that timed out marks it failed (see finish)."""
    def wrap(function):
        try:
            function()
            print("ok   " + name)
        except (AssertionError, subprocess.TimeoutExpired) as error:
            failures.append(name)
            print("FAIL %s: %s" % (name, error))
        return function
    return wrap


def finish():
    """Ends the script: status 1 when any case failed."""
    sys.exit(1 if failures else 0)


class Run:
    def __init__(self, rc, stdout, stderr):
        self.rc = rc
        self.stdout = stdout
        self.stderr = stderr


def run(wine_run, program, args=(), stdin=b"", stdout_path=None, stderr_path=None,
        stdin_path=None, timeout=60):
    """Runs the program. stdin is bytes, or "closed" for a closed standard
    input; stdin_path reads standard input from a path (a directory, say);
    stdout_path/stderr_path send that stream to a file (/dev/full)."""
    command = [wine_run, program, *args]
    if stdin == "closed":
        command = ["bash", "-c", 'exec "$0" "$@" <&-'] + command
        stdin = b""
    if stdin_path:
        command = ["bash", "-c", 'exec "$0" "$@" < "$QP_STDIN_PATH"'] + command
        os.environ["QP_STDIN_PATH"] = stdin_path
        stdin = None
    out = open(stdout_path, "wb") if stdout_path else subprocess.PIPE
    err = open(stderr_path, "wb") if stderr_path else subprocess.PIPE
    try:
        completed = subprocess.run(command, input=stdin, stdout=out, stderr=err,
                                   timeout=timeout)
    finally:
        for stream in (out, err):
            if stream is not subprocess.PIPE:
                stream.close()
    return Run(completed.returncode, completed.stdout or b"", completed.stderr or b"")


def load_bases(wine_run, program, args=(), stdin=b""):
    """Where Wine's loader maps each module of a run, from its loaddll trace
    (file name in lower case -> base). The prefix is the one wine-run uses."""
    completed = subprocess.run(["wine", program, *args], input=stdin,
                               env=wine_debug_environment(wine_run, "+loaddll"),
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
    return loaded_modules(completed.stderr.decode("latin-1"))


def expected_backtrace(address, answer):
    text = "  $%016X" % address
    if answer is None:
        return text
    routine, line, file = answer
    if routine != "??":
        text += "  " + routine + ", "
    if line != 0:
        text += " line %d" % line
    return text + " of " + file


def check_backtraces(lines, addr2line_tool, modules):
    """Every back-trace line equals the line composed from addr2line's answer
    for its address in the module that holds it (address-only outside the
    given modules). modules maps each module file to its load base in the
    run. Returns the addresses."""
    parsed = []
    covered = set()
    for line in lines:
        m = BACKTRACE.match(line)
        assert m, "not a back-trace line: %r" % line
        parsed.append(int(m.group(1), 16))
    for module, load_base in modules.items():
        image_base, size, _ = pe_layout(module)
        inside = [a for a in parsed if load_base <= a < load_base + size]
        covered.update(inside)
        answers = addr2line_positions(addr2line_tool, module,
                                      [a - load_base + image_base for a in inside])
        for a in inside:
            want = expected_backtrace(a, answers.get(a - load_base + image_base))
            got = lines[parsed.index(a)]
            assert got == want, "%r != addr2line's %r" % (got, want)
    for a, line in zip(parsed, lines):
        if a not in covered:
            assert line == "  $%016X" % a, "outside the system's modules: %r" % line
    return parsed

