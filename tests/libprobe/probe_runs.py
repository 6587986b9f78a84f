"""Running the probe programs under Wine and reading their reports back.

Shared by the Libprobe tests: one run of a program with given standard input,
the load bases that Wine's loader trace gives, the grammar of report lines,
and addr2line/objdump look-ups of code addresses in module files.
"""
import os
import pathlib
import re
import subprocess
import tempfile

ADDRESS = r"\$([0-9A-F]{16})"
# "  $ADDR", then optionally "  NAME", then optionally ", " (after a name)
# and " line N of FILE" or " of FILE" (line 0).
BACKTRACE_LINE = re.compile(
    r"  \$(?P<address>[0-9A-F]{16})"
    r"(?:  (?P<routine>[^,\s]+))?"
    r"(?:(?:, )? line (?P<line>\d+) of (?P<file>\S+)|(?:, )? of (?P<file_only>\S+))?")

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
        # The same environment as the emulator script, with debug channels on.
        top = pathlib.Path(emulator).resolve().parent.parent
        env = dict(os.environ)
        env["WINEPREFIX"] = str(top / "build" / "wineprefix")
        env["WINEDEBUG"] = wine_debug
        env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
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
            if WINE_DEBUG_LINE.match(line):
                debug.append(line)
                m = re.search(rb'Loaded L"(.*)" at ([0-9A-Fa-f]+)', line)
                if m:
                    name = m.group(1).decode().replace("\\\\", "\\").split("\\")[-1].lower()
                    bases[name] = int(m.group(2), 16)
            else:
                kept.append(line)
        err = b"".join(kept)
    return Run(status, out, err, bases, debug)


def report_lines(text):
    """Splits a report into its lines; every line must end with CR LF."""
    assert text.endswith(b"\r\n"), f"report does not end with CR LF: {text!r}"
    lines = text[:-2].split(b"\r\n")
    assert all(b"\n" not in l and b"\r" not in l for l in lines), f"bare line end in {text!r}"
    return [l.decode("ascii") for l in lines]


class Module:
    """A module file: its image base and size, and addr2line look-ups."""

    def __init__(self, path, objdump, addr2line):
        self.path, self.addr2line = str(path), addr2line
        headers = subprocess.run([objdump, "-p", self.path], check=True, capture_output=True,
                                 text=True).stdout
        self.image_base = int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", headers, re.M).group(1), 16)
        self.size = int(re.search(r"^SizeOfImage\s+([0-9a-fA-F]+)", headers, re.M).group(1), 16)

    def contains(self, address, load_base):
        return load_base <= address < load_base + self.size

    def describe(self, address, load_base):
        """(routine, file name, line) that addr2line gives for a run-time address."""
        at = address - load_base + self.image_base
        out = subprocess.run([self.addr2line, "-f", "-e", self.path, f"{at:#x}"], check=True,
                             capture_output=True, text=True).stdout.splitlines()
        routine, place = out[0], out[1]
        file, _, line = place.rpartition(":")
        line = line.split()[0] if line else line
        return routine, os.path.basename(file), line


def source_line_of(path, marker):
    """The number of the one line of a source file that contains marker."""
    hits = [i + 1 for i, text in enumerate(open(path).read().splitlines()) if marker in text]
    assert len(hits) == 1, f"{marker!r} is on lines {hits} of {path}"
    return hits[0]
