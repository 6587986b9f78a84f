"""Shared checks of the failure reports for the end-to-end tests: runs a
Windows program under Wine, parses its report and compares every back-trace
line with what x86_64-w64-mingw32-addr2line says about the same address in
the same module file."""

import os
import re
import struct
import subprocess
import sys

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
    prefix = os.path.join(os.path.dirname(os.path.abspath(wine_run)), "..", "build", "wineprefix")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="+loaddll",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    completed = subprocess.run(["wine", program, *args], input=stdin, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
    bases = {}
    for line in completed.stderr.decode("latin-1").splitlines():
        m = re.search(r'Loaded L"(.*)" at ([0-9A-Fa-f]+)', line)
        if m:
            name = m.group(1).replace("\\\\", "\\").split("\\")[-1].lower()
            bases[name] = int(m.group(2), 16)
    return bases


def pe_layout(path):
    """Image base, size of image and whether the image may be relocated."""
    with open(path, "rb") as f:
        data = f.read(4096)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    assert struct.unpack_from("<H", data, optional)[0] == 0x20B
    image_base = struct.unpack_from("<Q", data, optional + 24)[0]
    size_of_image = struct.unpack_from("<I", data, optional + 56)[0]
    dll_characteristics = struct.unpack_from("<H", data, optional + 70)[0]
    return image_base, size_of_image, bool(dll_characteristics & 0x40)


def addr2line(tool, module, addresses):
    """For each address: (routine, line, file) as addr2line resolves it from
    DWARF -- the outermost routine of the inline chain, the innermost line --
    or None where it knows no line."""
    if not addresses:
        return {}
    text = subprocess.run([tool, "-a", "-f", "-i", "-e", module],
                          input="\n".join("0x%x" % a for a in addresses).encode(),
                          stdout=subprocess.PIPE, check=True).stdout.decode()
    answers = {}
    lines = text.split("\n")
    i = 0
    current = None
    first = False
    while i < len(lines):
        line = lines[i]
        if line.startswith("0x"):
            current = int(line, 16)
            answers[current] = None
            first = True
            i += 1
            continue
        if not line or i + 1 >= len(lines):
            i += 1
            continue
        routine, location = line, lines[i + 1]
        i += 2
        location = location.split(" (discriminator")[0]
        file, _, number = location.rpartition(":")
        if first:
            first = False
            if file == "??" or not number.isdigit():
                answers[current] = None
                continue
            answers[current] = [routine, int(number), os.path.basename(file)]
        elif answers[current] is not None:
            answers[current][0] = routine
    return answers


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


def split_lines(data):
    """The report's lines; every line must end with CR LF."""
    text = data.decode("latin-1")
    assert text.endswith("\r\n"), repr(text)
    body = text[:-2].split("\r\n")
    for line in body:
        assert "\n" not in line and "\r" not in line, repr(text)
    return body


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
        answers = addr2line(addr2line_tool, module,
                            [a - load_base + image_base for a in inside])
        for a in inside:
            want = expected_backtrace(a, answers.get(a - load_base + image_base))
            got = lines[parsed.index(a)]
            assert got == want, "%r != addr2line's %r" % (got, want)
    for a, line in zip(parsed, lines):
        if a not in covered:
            assert line == "  $%016X" % a, "outside the system's modules: %r" % line
    return parsed


def line_of(source, marker):
    """The number of the source line that carries the marker comment."""
    with open(source, encoding="utf-8") as f:
        for number, text in enumerate(f, 1):
            if marker in text:
                return number
    raise AssertionError("marker %r not in %s" % (marker, source))
