#!/usr/bin/env python3
"""The certified steps' anchors (Ah + Al, from the Gaussian chain in
double-double) against exp(RN(x_A * x_A) * -0.5) * F * C computed by mpmath
at 300 bits, over every block of the longest run a walk has and a short one:
each within the relative bound the budget uses (kAnchorError, read from
core/certified/certified_budget.h).

usage: check_certified_anchors.py KERNEL_VALUES BUDGET_HEADER PATH [EMULATOR...]
(EMULATOR: a command that KERNEL_VALUES runs under, as qemu-x86_64 -cpu Haswell)
"""
import re
import subprocess
import sys

import mpmath

mpmath.mp.prec = 300
program, header, path = sys.argv[1:4]
emulator = sys.argv[4:]

text = open(header).read()
bound = float.fromhex(re.search(r"kAnchorError = (0x[0-9a-fp.+-]+);", text).group(1))
factor = 0.3989422804014327  # kDensityFactor
inverse_ulp = 2.0**55  # 1/u for a sum in [2^-3, 2^-2)
scale = (1e-05 * 0.5) * inverse_ulp  # C

run = subprocess.run([*emulator, program, path, "anchors", float.hex(inverse_ulp)],
                     capture_output=True, text=True)
if run.returncode == 77:
    print(run.stdout.strip())
    sys.exit(77)
print(run.stderr, end="")
if run.returncode != 0:
    sys.exit(f"kernel_values anchors failed with status {run.returncode}")
lines = run.stdout.split()
blocks = len(lines) // 3
if blocks < 1500:
    sys.exit(f"only {blocks} blocks printed; the long run has about 1 560")
worst = mpmath.mpf(0)
for i in range(blocks):
    anchor, high, low = (float.fromhex(t) for t in lines[3 * i:3 * i + 3])
    exact = mpmath.exp(mpmath.mpf(anchor * anchor) * -0.5) * factor * mpmath.mpf(scale)
    error = abs((mpmath.mpf(high) + mpmath.mpf(low)) / exact - 1)
    worst = max(worst, error)
print(f"{blocks} anchors, largest relative error 2^{float(mpmath.log(worst, 2)):.1f}"
      f" (bound 2^{float(mpmath.log(bound, 2)):.1f})")
sys.exit(0 if worst <= bound else 1)
