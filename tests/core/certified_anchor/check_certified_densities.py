#!/usr/bin/env python3
"""The certified kernel's densities and its double-double exponential
against mpmath, from what the kernel itself computes (kernel_values):

- every step v_j of every 8th block (and each run's last) of the walk's runs
  from -9.5 to -2^-8, against exp(RN(x_j^2) * -0.5) F C at 160 bits: within
  the bound the budget promises for it, the approximation's
  (kApproximationError) and the anchor's (kAnchorError), relative, plus half
  an ulp of v_j (its last rounding);
- exp_double_double over |a| <= 64 (every 0x1.3p-4, either side of each
  change of its reduction's k) against exp(a_high + a_low): within 2^-86
  relative, the bound double_double.h states and the chain's proof takes a
  tighter one for.

Prints the largest errors seen against their bounds; fails on any value
beyond its bound.

usage: check_certified_densities.py KERNEL_VALUES BUDGET_HEADER PATH [EMULATOR...]
(EMULATOR: a command that KERNEL_VALUES runs under, as qemu-x86_64 -cpu Haswell)
"""
import math
import sys

import mpmath

from kernel_values import FACTOR, INVERSE_ULP, SCALE, constant, values

mpmath.mp.prec = 160
approximation = constant("kApproximationError")
anchor = constant("kAnchorError")
EXP_BOUND = mpmath.mpf(2)**-86


def log2(x):
    return float(mpmath.log(x, 2)) if x > 0 else float("-inf")


failures = 0
relative_bound = (1 + mpmath.mpf(approximation)) * (1 + mpmath.mpf(anchor)) - 1
worst_relative = mpmath.mpf(0)  # |v / exact - 1|
worst_share = mpmath.mpf(0)     # |v - exact| over its bound
worst_before = mpmath.mpf(0)    # the same less the last rounding, relative
steps = values("densities", float.hex(INVERSE_ULP))
if len(steps) < 100000:
    sys.exit(f"only {len(steps)} densities printed; the runs have about 120 000")
lowest = min(x for x, _ in steps)
highest = max(x for x, _ in steps)
for x, v in steps:
    exact = mpmath.exp(mpmath.mpf(x * x) * -0.5) * FACTOR * mpmath.mpf(SCALE)
    error = abs(mpmath.mpf(v) - exact)
    half_ulp = math.ldexp(1.0, math.frexp(v)[1] - 54)  # v = m 2^e, 1/2 <= m < 1
    bound = exact * relative_bound + half_ulp
    worst_relative = max(worst_relative, error / exact)
    worst_share = max(worst_share, error / bound)
    worst_before = max(worst_before, (error - half_ulp) / exact)
    if error > bound:
        failures += 1
        if failures <= 10:
            print(f"x = {x.hex()}: v = {v.hex()}, relative error 2^{log2(error / exact):.2f}")
print(f"{len(steps)} densities for x in [{lowest:.6g}, {highest:.6g}]: largest relative error "
      f"2^{log2(worst_relative):.2f} (bound 2^{log2(relative_bound):.2f} plus half an ulp, "
      f"2^{log2(relative_bound + mpmath.mpf(2)**-53):.2f} at most); largest error "
      f"{float(worst_share):.3f} of its bound, less the last rounding 2^{log2(worst_before):.2f} "
      f"relative at most; {failures} beyond it")

worst_exp = mpmath.mpf(0)
exp_failures = 0
arguments = values("exp")
for high, low, e_high, e_low in arguments:
    exact = mpmath.exp(mpmath.mpf(high) + mpmath.mpf(low))
    error = abs((mpmath.mpf(e_high) + mpmath.mpf(e_low)) / exact - 1)
    worst_exp = max(worst_exp, error)
    if error > EXP_BOUND:
        exp_failures += 1
        if exp_failures <= 10:
            print(f"exp_double_double({high.hex()} + {low.hex()}): relative error "
                  f"2^{log2(error):.2f}")
print(f"{len(arguments)} exponentials for a in [-64, 64]: largest relative error "
      f"2^{log2(worst_exp):.2f} (bound 2^-86); {exp_failures} beyond it")
sys.exit(0 if failures == 0 and exp_failures == 0 else 1)
