#!/usr/bin/env python3
"""The rules of the tree that no compiler checks, read from the sources:

- the folder order: every top-level folder with C, C++ or assembly sources
  has its line in cmake/layers.txt, every line names such a folder, the top
  CMakeLists.txt adds its folders with qp_add_layer (which checks their
  order as it adds them), and no source includes a header of a folder above
  its own; inside core/, the same for its sub-folders in the order of
  cmake/core_layers.txt; and no header includes itself through others (no
  circle of includes);
- the floating-point control words are named in floating_point/ only: no
  code elsewhere spells one as a literal, neither a control-word-wide value
  that floating_point/ names (such as 1F80 or 1900 hex) nor any hexadecimal
  literal in a statement about MXCSR, the x87 control word or AArch64's
  FPCR and FPSR (comments and string literals, such as expected output
  texts, are not code);
- one naming convention per kind: C++ constants (constexpr variables and
  enumerators) are kCamelCase (one capital letter stands for a template-like
  width), Python test files check_<what>.py;
- the Python tests and their helpers (every Python file outside the tools
  in scripts/) import the harness and the modules they test by name: none
  puts a folder on sys.path itself (ctest sets PYTHONPATH).

usage: check_house_rules.py [SOURCE_DIR]"""

import pathlib
import re
import sys

from harness.tally import check, finish

TOP = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[1])
SOURCE_SUFFIXES = {".h", ".hpp", ".c", ".cc", ".cpp", ".inc", ".S", ".s"}
CODE_SUFFIXES = {".h", ".hpp", ".c", ".cc", ".cpp", ".inc"}
CONTROL_WORDS = "floating_point"


def tree_files():
    """Every file of the tree outside the build folders and hidden folders."""
    for path in sorted(TOP.rglob("*")):
        parts = path.relative_to(TOP).parts
        if path.is_file() and parts[0] != "build" and not any(p.startswith(".") for p in parts):
            yield path


def code_of(text: str) -> str:
    """C or C++ text with comments and string and character literals blanked
    (kept line for line, so that positions keep their line numbers)."""
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
        elif (m := re.compile(r'(?:u8|[uUL])?R"([^(\s]*)\(').match(text, i)) and \
                (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            j = text.find(")" + m.group(1) + '"', m.end())
            j = n if j < 0 else j + len(m.group(1)) + 2
        elif text[i] in "\"'" and not (text[i] == "'" and i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != text[i] and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j += 1
        else:
            out.append(text[i])
            i += 1
            continue
        out.append(re.sub(r"[^\n]", " ", text[i:j]))
        i = j
    return "".join(out)


def line_of(text: str, position: int) -> int:
    return text.count("\n", 0, position) + 1


files = list(tree_files())
sources = [p for p in files if p.suffix in SOURCE_SUFFIXES and len(p.relative_to(TOP).parts) > 1]

# ------------------------------------------------------------ folder order

layers = [line.strip() for line in (TOP / "cmake" / "layers.txt").read_text().splitlines()
          if line.strip() and not line.startswith("#")]
rank = {folder: i for i, folder in enumerate(layers)}
check(len(rank) == len(layers), "cmake/layers.txt names each folder once", str(layers))

with_sources = {}
for path in sources:
    with_sources.setdefault(path.relative_to(TOP).parts[0], path.relative_to(TOP))
for folder, example in sorted(with_sources.items()):
    check(folder in rank, f"{folder}/ is in the folder order",
          f"{folder}/ holds sources ({example}) but has no line in cmake/layers.txt: add the "
          f"line '{folder}' there, at its place in the order (after every folder it includes)")
for folder in layers:
    check(folder in with_sources, f"cmake/layers.txt: {folder}/ is a folder with sources",
          f"the tree has no sources under {folder}/: remove its line or fix its name")

top_lists = (TOP / "CMakeLists.txt").read_text()
added = re.findall(r"^\s*qp_add_layer\(([^)\s]+)\)", top_lists, re.M)
raw = re.findall(r"^\s*add_subdirectory\(([^)\s]+)", top_lists, re.M)
check(added and not raw, "the top CMakeLists.txt adds every folder with qp_add_layer",
      f"add_subdirectory of {raw}")
# The order itself is qp_add_layer's to check, in the configuration at hand
# (the folders added differ between the builds).
unlisted = [a for a in added if a.split("/")[0] not in rank]
check(not unlisted, "the top CMakeLists.txt adds only folders of cmake/layers.txt", str(unlisted))

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
upward = []
for path in sources:
    own = path.relative_to(TOP).parts[0]
    if own not in rank:
        continue  # reported above
    text = path.read_text(errors="replace")
    for m in INCLUDE.finditer(text):
        name = m.group(1)
        beside = path.parent / name
        target = beside if beside.exists() else TOP / name
        if target.exists():
            parts = target.resolve().relative_to(TOP.resolve()).parts
            folder = parts[0] if len(parts) > 1 else None
        else:
            folder = name.split("/")[0] if "/" in name else None  # a generated header
        if folder in rank and rank[folder] > rank[own]:
            upward.append(f"{path.relative_to(TOP)}:{line_of(text, m.start())} includes "
                          f"{name}, and {folder}/ lies above {own}/")
check(not upward, "no include runs back up the folder order", "; ".join(upward))

# The sub-folders of core/, in their order: core/'s own files (the entry)
# stand above all of them.
core_layers = [line.strip() for line in (TOP / "cmake" / "core_layers.txt").read_text().splitlines()
               if line.strip() and not line.startswith("#")]
core_rank = {folder: i for i, folder in enumerate(core_layers)}
core_folders = {p.name for p in (TOP / "core").iterdir() if p.is_dir()}
check(core_folders == set(core_rank), "cmake/core_layers.txt names core/'s sub-folders",
      f"sub-folders {sorted(core_folders)}, listed {core_layers}")


def core_level(parts):
    """The rank of a path of core/ (parts relative to TOP): its sub-folder's,
    or above every sub-folder for core/'s own files."""
    return core_rank.get(parts[1], len(core_layers)) if len(parts) > 2 else len(core_layers)


core_upward = []
graph = {}
for path in sources:
    parts = path.relative_to(TOP).parts
    text = path.read_text(errors="replace")
    edges = graph.setdefault(path.relative_to(TOP).as_posix(), set())
    for m in INCLUDE.finditer(text):
        target = (path.parent / m.group(1)) if (path.parent / m.group(1)).exists() \
            else TOP / m.group(1)
        if not target.exists():
            continue  # a system or generated header
        target_parts = target.resolve().relative_to(TOP.resolve()).parts
        edges.add("/".join(target_parts))
        if parts[0] == "core" and target_parts[0] == "core" and \
                core_level(target_parts) > core_level(parts):
            core_upward.append(f"{path.relative_to(TOP)}:{line_of(text, m.start())} includes "
                               f"{m.group(1)}, above its own place in cmake/core_layers.txt")
check(not core_upward, "no include runs back up core/'s sub-folders", "; ".join(core_upward))

circles = []
state = {}  # 1: on the path being followed, 2: done


def follow(node, trail):
    state[node] = 1
    for nxt in sorted(graph.get(node, ())):
        if state.get(nxt) == 1:
            circles.append(" -> ".join(trail[trail.index(nxt):] + [nxt]))
        elif nxt not in state:
            follow(nxt, trail + [nxt])
    state[node] = 2


for node in sorted(graph):
    if node not in state:
        follow(node, [node])
check(not circles, "no circle of includes", "; ".join(circles))

# ---------------------------------------------------------- control words

DECLARATION = re.compile(r"\bconstexpr\s+std::uint\d+_t\s+(k\w+)\s*=\s*([^;]+);")
HEX = re.compile(r"\b0[xX]([0-9A-Fa-f']+)[uUlL]*\b")
CONTEXT = re.compile(r"(?i)mxcsr|x87|\bcsr\b|setcsr|getcsr|control_?word|fp_?state|controlfp"
                     r"|ldmxcsr|fldcw|fnstcw|fpcr|fpsr")

values = {}
for path in sorted((TOP / CONTROL_WORDS).rglob("*.h")):
    for m in DECLARATION.finditer(code_of(path.read_text())):
        expression = HEX.sub(lambda h: str(int(h.group(1).replace("'", ""), 16)), m.group(2))
        expression = re.sub(r"\bk\w+\b", lambda k: str(values[k.group(0)]), expression)
        assert re.fullmatch(r"[\d\s|&~()^]+", expression), m.group(0)
        values[m.group(1)] = eval(expression) & 0xFFFF  # noqa: S307 (digits and bit operators)
wide = {v for v in values.values() if v >= 0x100 and bin(v).count("1") >= 2}
check({0x1F80, 0x1900, 0x037F, 0x1332} <= wide,
      f"the control words that {CONTROL_WORDS}/ names are read", str(sorted(map(hex, wide))))

spelled = []
for path in sources:
    if path.suffix not in CODE_SUFFIXES or path.relative_to(TOP).parts[0] == CONTROL_WORDS:
        continue
    code = code_of(path.read_text(errors="replace"))
    statements = [(s.start(), s.group(0)) for s in re.finditer(r"[^;{}]+", code)]
    for start, statement in statements:
        about_control_words = CONTEXT.search(statement) is not None
        for h in HEX.finditer(statement):
            value = int(h.group(1).replace("'", ""), 16)
            if value in wide or about_control_words:
                spelled.append(f"{path.relative_to(TOP)}:{line_of(code, start + h.start())} "
                               f"{h.group(0)}")
check(not spelled, f"control words are spelled in {CONTROL_WORDS}/ only", "; ".join(spelled))

# ------------------------------------------------------------------ names

CONSTANT = re.compile(r"\bconstexpr\s+(?!auto\b)[\w:<>,\s*&]+?\s(\w+)\s*(?:\[[^]]*\]\s*)?[={;]")
misnamed = [f"{p.relative_to(TOP)}:{line_of(code, m.start())} {m.group(1)}"
            for p in sources if p.suffix in CODE_SUFFIXES
            for code in [code_of(p.read_text(errors="replace"))]
            for m in CONSTANT.finditer(code)
            if not re.fullmatch(r"k[A-Z0-9]\w*|[A-Z]", m.group(1))]
ENUM = re.compile(r"\benum\s+(?:class\s+|struct\s+)?\w+\s*(?::\s*[\w:]+\s*)?\{([^}]*)\}")
for p in sources:
    if p.suffix not in CODE_SUFFIXES:
        continue
    code = code_of(p.read_text(errors="replace"))
    for m in ENUM.finditer(code):
        if "#" in m.group(1):
            continue  # enumerators made by a macro from a list
        for e in re.finditer(r"(?:^|,)\s*(\w+)", m.group(1)):
            if not re.fullmatch(r"k[A-Z0-9]\w*", e.group(1)):
                misnamed.append(f"{p.relative_to(TOP)}:{line_of(code, m.start(1) + e.start(1))} "
                                f"{e.group(1)}")
check(not misnamed, "C++ constants and enumerators are named kCamelCase", "; ".join(misnamed))
# The Python files that ctest runs or imports: all but the tools in scripts/,
# which run on their own.
tested_python = [p for p in files if p.suffix == ".py" and p.relative_to(TOP).parts[0] != "scripts"]
old_style = [str(p.relative_to(TOP)) for p in tested_python
             if re.search(r"(_test|_e2e)\.py$|^test_", p.name)]
check(not old_style, "Python test files are named check_<what>.py", ", ".join(old_style))

# ------------------------------------------------------------ Python tests

BOOTSTRAP = re.compile(r"^[^#\n]*(\bsys\.path\s*(\.\s*(insert|append|extend)\s*\("
                       r"|\[[^]]*\]\s*=|\+=|=[^=])|\bsite\.addsitedir\s*\()", re.M)
bootstraps = [f"{p.relative_to(TOP)}:{line_of(t, m.start())}"
              for p in tested_python for t in [p.read_text()] for m in BOOTSTRAP.finditer(t)]
check(not bootstraps, "no Python test puts a folder on sys.path", ", ".join(bootstraps))

finish()
