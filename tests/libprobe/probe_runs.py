"""Running the probe programs under Wine, for the Libprobe tests: one run of
a program with given standard input, with the load bases that Wine's loader
trace gives, and module files with addr2line look-ups of code addresses
(reading the reports back is tests/support/report_reading.py's).
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from report_reading import addr2line_positions, loaded_modules, pe_layout  # noqa: E402
from report_reading import wine_debug_environment  # noqa: E402

WINE_DEBUG_LINE = re.compile(rb"^[0-9a-f]{4,8}:(trace|fixme|err|warn):")


class Run:
    def __init__(self, status, out, err, bases, debug):
        self.status, self.out, self.err, self.bases, self.debug = status, out, err, bases, debug


def run(emulator, program, stdin_bytes, *, loader_trace=False, wine_debug=None, stdout=None,
        stdin=None, timeout=120):
    """One run of program. With loader_trace, Wine reports where it mapped
    each module, and bases maps lower-case file names to load addresses. With
    wine_debug, Wine writes those debug channels. Wine's debug lines are taken
    out of standard error and returned as debug."""
    if loader_trace:
        wine_debug = "+loaddll" + ("," + wine_debug if wine_debug else "")
    if wine_debug:
        env = wine_debug_environment(emulator, wine_debug)
        # The loader itself, not the launcher script, which adds notes of its own.
        wine = "/usr/lib/wine/wine64" if os.path.exists("/usr/lib/wine/wine64") else "wine"
        command = [wine, str(program)]
    else:
        env = None
        command = [str(emulator), str(program)]
    # The outputs go to files, not pipes: a wineserver that this run starts
    # inherits the descriptors and would hold a pipe open after the program ends.
    with tempfile.TemporaryFile() as out_file, tempfile.TemporaryFile() as err_file:
        status = subprocess.run(
            command, input=None if stdin is not None else stdin_bytes, stdin=stdin,
            stdout=stdout if stdout is not None else out_file, stderr=err_file,
            env=env, timeout=timeout).returncode
        out_file.seek(0)
        err_file.seek(0)
        out = out_file.read() if stdout is None else None
        err, bases = err_file.read(), {}
    debug = []
    if wine_debug:
        kept = []
        for line in err.splitlines(keepends=True):
            (debug if WINE_DEBUG_LINE.match(line) else kept).append(line)
        err = b"".join(kept)
        bases = loaded_modules(b"".join(debug).decode("latin-1"))
    return Run(status, out, err, bases, debug)


class Module:
    """A module file: its image base and size, and addr2line look-ups."""

    def __init__(self, path, addr2line):
        self.path, self.addr2line = str(path), addr2line
        self.image_base, self.size, _ = pe_layout(self.path)

    def contains(self, address, load_base):
        return load_base <= address < load_base + self.size

    def describe(self, address, load_base):
        """(routine, file name, line) that addr2line gives for a run-time
        address; ("??", "??", "0") where it knows no line."""
        at = address - load_base + self.image_base
        answer = addr2line_positions(self.addr2line, self.path, [at])[at]
        if answer is None:
            return "??", "??", "0"
        routine, line, file = answer
        return routine, file, str(line)
