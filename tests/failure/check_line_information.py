"""Which compile units of each image carry line information.

The failure reports name routine, line and file wherever the module's debug
information knows them, so what each unit of an image carries decides the
reports. For every image below, the units come from the linker's map (every
object it took, from the project's own folders or elsewhere) and the line
information from objdump's reading of the image's .debug_info: a unit carries
it when its compile unit has a line table (DW_AT_stmt_list). Each unit of the
project must carry it exactly when the table says so, and nothing from outside
the project may carry any. A probe program's body must also be compiled
unoptimised (its last -O option, as DW_AT_producer records it, is -O0): the
return addresses the reports name then lie on the lines of their statements.

Usage: check_line_information.py OBJDUMP SOURCE_DIR IMAGE=MAP...
"""
import fnmatch
import os
import pathlib
import re
import subprocess
import sys

from harness.images import DW_AT_NAME, dwarf_attribute
from harness.tally import check, finish

DW_AT_PRODUCER = dwarf_attribute("DW_AT_producer")

# Per image file: the source patterns of the units that carry line
# information, and the bodies that are compiled unoptimised.
# The core's units include those the build makes from the walk-path list,
# named as the source prefix map names the build tree ("build/..." inside
# or outside the source tree).
CORE = ["core/*", "build*/core/paths/*"]
EXPECTED = {
    "Quadprobe.exe": (["quadprobe/quadprobe.cpp", *CORE], ["quadprobe/quadprobe.cpp"]),
    "Libprobe.exe": (["libprobe/libprobe.cpp"], ["libprobe/libprobe.cpp"]),
    "Normlib.dll": (CORE, []),
    "failure_probe_layer.exe": (["tests/failure/win32/failure_probe.cpp", *CORE], []),
    "failure_probe_plain.exe": (["tests/failure/win32/failure_probe.cpp"], []),
}

OBJECT_IN_ARCHIVE = re.compile(r"^(?P<archive>\S+\.a)\((?P<member>[^()]+\.obj)\)$")
OBJECT_OF_TARGET = re.compile(r"^(?P<folder>\S*?)/?CMakeFiles/[^/]+\.dir/(?P<source>\S+)\.obj$")


def source_of(object_name, source_dir, build_dir):
    """The project source (relative to source_dir, or for a source the build
    made, as the source prefix map names the build tree) that a linked object
    of the build tree was compiled from."""
    m = OBJECT_OF_TARGET.match(object_name)
    if m:
        return os.path.normpath(os.path.join(m.group("folder"), m.group("source")))
    m = OBJECT_IN_ARCHIVE.match(object_name)
    assert m, f"not an object of the build tree: {object_name}"
    folder = os.path.dirname(m.group("archive"))
    source_name = m.group("member")[: -len(".obj")]
    hits = sorted(p.relative_to(source_dir).as_posix()
                  for p in (source_dir / folder).rglob(source_name)
                  if build_dir not in p.resolve().parents)
    if not hits:
        for p in (build_dir / folder).rglob(source_name):
            inside = source_dir in build_dir.parents
            hits.append(p.resolve().relative_to(source_dir).as_posix() if inside
                        else "build/" + p.resolve().relative_to(build_dir).as_posix())
    assert len(hits) == 1, f"{object_name}: sources {hits}"
    return hits[0]


def linked_units(map_path, source_dir, build_dir):
    """(project sources, other objects) that the linker map names."""
    text = pathlib.Path(map_path).read_text(encoding="latin-1")
    objects = set(re.findall(r"(?<![\w./-])(\S+\.(?:obj|o)\)?)(?=\s|$)", text, re.M))
    project, foreign = set(), set()
    for name in objects:
        # The build's compile units are .obj files; system libraries and the
        # import libraries made by dlltool hold .o members.
        if name.startswith("/") or not name.rstrip(")").endswith(".obj"):
            foreign.add(name)
        else:
            project.add(source_of(name, source_dir, build_dir))
    return project, foreign


def line_units(objdump, image):
    """Compile units of the image's .debug_info: name -> (has a line table, producer)."""
    text = subprocess.run([objdump, "--dwarf=info", "--dwarf-depth=1", image], check=True,
                          capture_output=True, text=True).stdout
    units = {}
    for block in text.split("Compilation Unit @")[1:]:
        name = DW_AT_NAME.search(block)
        producer = DW_AT_PRODUCER.search(block)
        assert name, f"a compile unit without a name in {image}"
        units[os.path.normpath(name.group(1))] = ("DW_AT_stmt_list" in block,
                                                  producer.group(1) if producer else "")
    return units


def main():
    objdump, source_dir, build_dir, *pairs = sys.argv[1:]
    source_dir = pathlib.Path(source_dir).resolve()
    build_dir = pathlib.Path(build_dir).resolve()
    assert pairs, "no images given"
    seen = set()
    for pair in pairs:
        image, _, map_path = pair.partition("=")
        name = os.path.basename(image)
        seen.add(name)
        traced, unoptimised = EXPECTED[name]
        project, foreign = linked_units(map_path, source_dir, build_dir)
        units = line_units(objdump, image)
        want = sorted(u for u in project if any(fnmatch.fnmatch(u, p) for p in traced))
        have = sorted(u for u, (lines, _) in units.items() if lines)
        check(want == have, f"{name}: units with line information are {want}",
              f"the image has them for {have}")
        outside = sorted(set(units) - project)
        check(not outside, f"{name}: no debug information from outside the project's units",
              f"{outside}")
        untraced = sorted(project - set(want))
        check(untraced, f"{name}: its support units carry none ({len(untraced)} units)",
              "no unit without line information found; the map was not read")
        check(foreign, f"{name}: the linker map names the system libraries it took",
              "no object from outside the build tree found in the map")
        for body in unoptimised:
            producer = units.get(body, (False, ""))[1]
            levels = re.findall(r"(?:^|\s)-O(\w*)", producer)
            check(levels[-1:] == ["0"], f"{name}: {body} compiled with -O0 last",
                  f"its producer says {producer!r}")
    check(seen == set(EXPECTED), "every image of the table was checked",
          f"missing {sorted(set(EXPECTED) - seen)}")
    finish()


if __name__ == "__main__":
    main()
