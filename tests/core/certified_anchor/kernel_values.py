"""What the mpmath checks of the certified kernel share: their arguments
(KERNEL_VALUES BUDGET_HEADER PATH [EMULATOR...]), the budget's constants,
the scale of a sum in [2^-3, 2^-2), and a run of kernel_values read as rows
of hexadecimal numbers (exit 77, skipped, where the CPU runs no form of the
path)."""
import re
import subprocess
import sys

program, header, path = sys.argv[1:4]
emulator = sys.argv[4:]  # a command kernel_values runs under, as qemu-x86_64 -cpu Haswell
budget = open(header).read()

FACTOR = 0.3989422804014327  # kDensityFactor
INVERSE_ULP = 2.0**55  # 1/u for a sum in [2^-3, 2^-2)
SCALE = (1e-05 * 0.5) * INVERSE_ULP  # C


def constant(name: str) -> float:
    """A hexadecimal constant of the budget header, by name."""
    return float.fromhex(re.search(rf"{name} = (0x[0-9a-fp.+-]+);", budget).group(1))


def values(*args) -> list[list[float]]:
    """kernel_values PATH ARGS..., each line of its output as numbers."""
    run = subprocess.run([*emulator, program, path, *args], capture_output=True, text=True)
    if run.returncode == 77:
        print(run.stdout.strip())
        sys.exit(77)
    print(run.stderr, end="")  # which form of the path ran
    if run.returncode != 0:
        sys.exit(f"kernel_values {path} {' '.join(args)} failed with status {run.returncode}")
    return [[float.fromhex(t) for t in line.split()] for line in run.stdout.splitlines()]
