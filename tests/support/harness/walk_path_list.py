"""The core's walk-path list (core/dispatch/walk_path_list.h) as the build of
one instruction set reads it: the plain walk's row, then the lane rows of
that set's branch (AArch64's under #if defined(__aarch64__), x86-64's in the
#else branch), the shipped paths' before the test paths'."""

import pathlib
import re

LIST = pathlib.Path(__file__).resolve().parents[3] / "core" / "dispatch" / "walk_path_list.h"
_ROW = re.compile(r"^\s*[XC]\((\w+), (\w+), ([^,)]+), ([\w-]+)(?:, \w+)?\) \\$", re.M)


def _branches(text: str) -> dict[str, str]:
    plain, lanes = text.split("\n#if defined(__aarch64__)\n")
    aarch64, x86_64 = lanes.split("\n#else\n")
    x86_64 = x86_64.split("\n#endif\n")[0]
    return {"plain": plain, "aarch64": aarch64, "x86_64": x86_64}


def rows(isa: str = "x86_64", text: str | None = None) -> tuple[list[tuple], list[tuple]]:
    """The shipped and the test rows of isa's build, each (enumerator, name,
    CPU features, operations), in the list's order."""
    branches = _branches(LIST.read_text() if text is None else text)
    shipped, tests = branches[isa].split("#define UTRAPEZE_TEST_WALK_PATHS")
    return (_ROW.findall(branches["plain"]) + _ROW.findall(shipped), _ROW.findall(tests))


def names(isa: str = "x86_64", text: str | None = None) -> tuple[list[str], list[str]]:
    """The shipped and the test paths' names of isa's build."""
    shipped, tests = rows(isa, text)
    return [r[1] for r in shipped], [r[1] for r in tests]


def ops_header(ops: str) -> str:
    """The header of an operations type, as the build names it: Avx512DqOps,
    core/lanes/ops_avx512_dq.h."""
    return "core/lanes/ops_" + re.sub(r"(?<!^)(?=[A-Z])", "_", ops[:-len("Ops")]).lower() + ".h"
