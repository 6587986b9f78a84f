#!/usr/bin/env python3
"""The certified steps' anchors (Ah + Al, from the Gaussian chain in
double-double) against exp(RN(x_A * x_A) * -0.5) * F * C computed by mpmath
at 300 bits, over every block of the longest run a walk has and a short one:
each within the relative bound the budget uses (kAnchorError, read from
core/certified/certified_budget.h).

usage: check_certified_anchors.py KERNEL_VALUES BUDGET_HEADER PATH [EMULATOR...]
(EMULATOR: a command that KERNEL_VALUES runs under, as qemu-x86_64 -cpu Haswell)
"""
import sys

import mpmath

from kernel_values import FACTOR, INVERSE_ULP, SCALE, constant, values

mpmath.mp.prec = 300
bound = constant("kAnchorError")
rows = values("anchors", float.hex(INVERSE_ULP))
blocks = len(rows)
if blocks < 1500:
    sys.exit(f"only {blocks} blocks printed; the long run has about 1 560")
worst = mpmath.mpf(0)
for anchor, high, low in rows:
    exact = mpmath.exp(mpmath.mpf(anchor * anchor) * -0.5) * FACTOR * mpmath.mpf(SCALE)
    error = abs((mpmath.mpf(high) + mpmath.mpf(low)) / exact - 1)
    worst = max(worst, error)
print(f"{blocks} anchors, largest relative error 2^{float(mpmath.log(worst, 2)):.1f}"
      f" (bound 2^{float(mpmath.log(bound, 2)):.1f})")
sys.exit(0 if worst <= bound else 1)
