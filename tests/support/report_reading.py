"""Reading the failure reports of the Windows programs back, for the
end-to-end tests: the grammar and the lines of a report, where Wine's loader
mapped each module of a run, a module file's layout, what addr2line says
about a code address in it, and source lines found by a marker.
Only the standard library is used."""

import os
import re
import struct
import subprocess

ADDRESS = r"\$([0-9A-F]{16})"
# "  $ADDR", then optionally "  NAME", then optionally ", " (after a name)
# and " line N of FILE" or " of FILE" (line 0).
BACKTRACE_LINE = re.compile(
    r"  \$(?P<address>[0-9A-F]{16})"
    r"(?:  (?P<routine>[^,\s]+))?"
    r"(?:(?:, )? line (?P<line>\d+) of (?P<file>\S+)|(?:, )? of (?P<file_only>\S+))?")


def report_lines(data):
    """The lines of a report (bytes); every line must end with CR LF."""
    text = data.decode("latin-1")
    assert text.endswith("\r\n"), "report does not end with CR LF: %r" % text
    lines = text[:-2].split("\r\n")
    assert all("\n" not in line and "\r" not in line for line in lines), \
        "bare line end in %r" % text
    return lines


def wine_debug_environment(wine_run, channels):
    """The environment of scripts/wine-run (the prefix of the build tree that
    holds it) with Wine's debug channels on, for running the loader directly."""
    top = os.path.dirname(os.path.dirname(os.path.abspath(wine_run)))
    return dict(os.environ, WINEPREFIX=os.path.join(top, "build", "wineprefix"),
                WINEDEBUG=channels, WINEDLLOVERRIDES="mscoree,mshtml=")


def loaded_modules(trace):
    """Where Wine's loader mapped each module, from the lines of its +loaddll
    trace (text): lower-case file name -> load base."""
    bases = {}
    for line in trace.splitlines():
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


def addr2line_positions(tool, module, addresses):
    """For each address (in the module's own address space): [routine, line,
    file name] as addr2line resolves it from DWARF -- the outermost routine of
    the inline chain, the innermost line -- or None where it knows no line."""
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


def source_line_of(path, marker):
    """The number of the one line of a source file that contains marker."""
    with open(path, encoding="utf-8") as f:
        hits = [number for number, text in enumerate(f, 1) if marker in text]
    assert len(hits) == 1, "%r is on lines %s of %s" % (marker, hits, path)
    return hits[0]
