#!/usr/bin/python3
"""Measures how close fnorm comes to the exact Phi and writes docs/accuracy.md
and docs/accuracy.png.

fnorm is the project's own core, built natively (the program fnorm_bits of
the native preset, which this script builds); Phi is mpmath's at 50 digits.
The same build gives byte-identical files.

Usage: scripts/accuracy.py
"""

import hashlib
import math
import os
import platform
import subprocess
import sys

import debian_python

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(TOP, "build", "native")
TOOL = os.path.join(BUILD, "tests", "core", "accuracy", "fnorm_bits")
DOCS = os.path.join(TOP, "docs")

# Matplotlib's font cache goes into the build tree, not the home folder.
os.environ.setdefault("MPLCONFIGDIR", os.path.join(BUILD, "matplotlib"))
matplotlib, mpmath = debian_python.import_from_debian(
    "matplotlib", "mpmath", packages="python3-mpmath and python3-matplotlib")

matplotlib.use("Agg")
import matplotlib.ft2font  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
import PIL  # noqa: E402

sys.path.insert(0, os.path.join(TOP, "tests", "core", "accuracy"))
import fnorm_oracle  # noqa: E402

ERROR_BOUND = 2e-12
BOUND_RANGE = 5.0
STEP = 1e-05  # the walk's step, for the trapezoid rule's error term
TAIL_THRESHOLDS = [1e-6, 1e-3, 1.0]


def build_tool():
    if not os.path.exists(os.path.join(BUILD, "CMakeCache.txt")):
        subprocess.run(["cmake", "--preset", "native"], cwd=TOP, check=True,
                       stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "native", "--target", "fnorm_bits"],
                   cwd=TOP, check=True, stdout=subprocess.DEVNULL)


def magnitudes():
    """|q| of the sample, in thousandths (each the double nearest k/1000).

    A grid of 0.02 over [0, 9], and 0.002 to 0.01 where the error bends or
    matters: up to 0.2, at the powers of two from 0.25 to 4 (where the
    abscissae's rounding changes with their binade), around the largest error
    near 1.3, around |q| = 5, and from 6.8 to 7.6, where the upper walk's last
    areas stop changing the running sum.
    """
    thousandths = set(range(0, 9001, 20))
    thousandths |= set(range(2, 200, 2))
    for edge in (250, 500, 1000, 2000, 4000):
        thousandths |= set(range(edge - 40, edge + 41, 2))
    thousandths |= set(range(1100, 1701, 5))
    thousandths |= set(range(4800, 5201, 10))
    thousandths |= set(range(6800, 7601, 4))
    return [k / 1000 for k in sorted(thousandths)]


class Sample:
    """fnorm, its error and its relative tail error at each argument."""

    def __init__(self, arguments):
        self.q = list(arguments)
        self.fnorm = fnorm_oracle.fnorm_values(TOOL, self.q)
        self.error = [fnorm_oracle.error(q, f) for q, f in zip(self.q, self.fnorm)]
        self.tail_error = [abs(e) / fnorm_oracle.smaller_tail(q)
                           for q, e in zip(self.q, self.error)]

    def at(self):
        return dict(zip(self.q, self.fnorm))


def tail_error_at(q):
    (f,) = fnorm_oracle.fnorm_values(TOOL, [q])
    return abs(fnorm_oracle.error(q, f)) / fnorm_oracle.smaller_tail(q)


def onset(sample, side, threshold):
    """The |q| on one side (sign of side) from which on every evaluated point
    has a relative tail error above threshold: the last crossing in the sample,
    narrowed to 1e-3 by bisection with further evaluations."""
    points = sorted((abs(q), r) for q, r in zip(sample.q, sample.tail_error)
                    if q * side > 0)
    below = max(i for i, (_, r) in enumerate(points) if r <= threshold)
    if below == len(points) - 1:
        raise RuntimeError(f"relative tail error below {threshold} up to |q| = {points[-1][0]}")
    low, high = points[below][0], points[below + 1][0]
    while high - low > 1e-3:
        middle = (low + high) / 2
        if tail_error_at(side * middle) <= threshold:
            low = middle
        else:
            high = middle
    return high


def largest(values, arguments, limit):
    pairs = [(abs(v), q) for q, v in zip(arguments, values) if abs(q) <= limit]
    return max(pairs)


def versions():
    cache = open(os.path.join(BUILD, "CMakeCache.txt")).read().splitlines()
    compiler = next(line.split("=", 1)[1] for line in cache
                    if line.startswith("CMAKE_CXX_COMPILER:"))
    compiler_version = subprocess.run([compiler, "--version"], check=True,
                                      capture_output=True, text=True).stdout.splitlines()[0]
    return [
        ("core compiler", compiler_version),
        ("Python", platform.python_version()),
        ("mpmath", mpmath.__version__),
        ("matplotlib", f"{matplotlib.__version__} (FreeType "
                       f"{matplotlib.ft2font.__freetype_version__}, Pillow {PIL.__version__})"),
    ]


def sci(x, digits=2):
    """1.23e-12 written as 1.23·10<sup>−12</sup> for the page."""
    mantissa, exponent = f"{float(x):.{digits}e}".split("e")
    text = mantissa if int(exponent) == 0 else f"{mantissa}·{power_of_ten(int(exponent))}"
    return text.replace("-", "−")


def power_of_ten(exponent):
    return "1" if exponent == 0 else f"10<sup>{exponent}</sup>".replace("-", "−")


def signed(q, digits=2):
    return f"{q:.{digits}f}".replace("-", "−")


def mean(values):
    return sum(values) / len(values)


def plot(sample, path):
    plt.rcdefaults()
    plt.rcParams.update({"font.size": 11, "axes.titlesize": 11, "axes.labelsize": 11,
                         "axes.unicode_minus": True})
    fig, (upper, lower) = plt.subplots(2, 1, sharex=True, figsize=(8, 6.4), dpi=120,
                                       constrained_layout=True)
    colour = "#1f5fa8"
    bound_colour = "#c0392b"
    for axes in (upper, lower):
        axes.axvspan(-BOUND_RANGE, BOUND_RANGE, color="#eeeeee", zorder=0)
        axes.grid(True, color="#d0d0d0", linewidth=0.6)
        axes.set_axisbelow(True)
        axes.set_xlim(-9, 9)

    upper.plot(sample.q, [float(e) * 1e12 for e in sample.error], color=colour, linewidth=1.3)
    for sign in (1, -1):
        upper.plot([-BOUND_RANGE, BOUND_RANGE], [sign * ERROR_BOUND * 1e12] * 2,
                   color=bound_colour, linestyle="--", linewidth=1.2)
    upper.text(0, 2.15, "bound ±2·10⁻¹² for |q| ≤ 5", color=bound_colour, ha="center",
               va="bottom")
    upper.set_ylim(-2.6, 2.6)
    upper.set_ylabel(r"fnorm(q) − $\Phi$(q)   [10⁻¹²]")
    upper.set_title("Absolute error", loc="left")

    nonzero = [(q, float(r)) for q, r in zip(sample.q, sample.tail_error) if r > 0]
    lower.semilogy([q for q, _ in nonzero], [r for _, r in nonzero], color=colour,
                   linewidth=1.3)
    inside = [q for q in sample.q if abs(q) <= BOUND_RANGE and q != 0]
    lower.semilogy(inside, [ERROR_BOUND / float(fnorm_oracle.smaller_tail(q)) for q in inside],
                   color=bound_colour, linestyle="--", linewidth=1.2)
    lower.text(-3.4, 1e-5, "2·10⁻¹² / tail", color=bound_colour, ha="center")
    lower.set_ylim(1e-14, 1e8)
    lower.set_yticks([10.0**k for k in range(-12, 7, 3)])
    lower.minorticks_off()
    lower.set_ylabel(r"|fnorm − $\Phi$| / min($\Phi$, 1 − $\Phi$)")
    lower.set_title("Relative error of the smaller tail", loc="left")
    lower.set_xlabel("q")
    lower.set_xticks(range(-9, 10))
    lower.text(0, 3e6, "|q| ≤ 5", color="#606060", ha="center")

    fig.savefig(path, format="png", metadata={"Software": None})
    plt.close(fig)


def page(sample, digest):
    at = sample.at()
    n = len(sample.q)
    peak, peak_q = largest(sample.error, sample.q, BOUND_RANGE)
    step = mpmath.mpf(STEP)
    # The trapezoid rule's own error, to leading order (Euler-Maclaurin):
    # (eps^2 / 12) * |q| * phi(q) short of the integral. What remains of the
    # measured error is rounding.
    rule = [-(step**2 / 12) * q * mpmath.npdf(q) for q in sample.q]
    rule_peak = step**2 / 12 * mpmath.npdf(1)
    rounding = max(abs(e - r) for q, e, r in zip(sample.q, sample.error, rule)
                   if abs(q) <= BOUND_RANGE)
    lower_settled = mean([e for q, e in zip(sample.q, sample.error) if q < -4])
    upper_before = mean([e for q, e in zip(sample.q, sample.error) if 4 < q < 7])
    upper_settled = mean([e for q, e in zip(sample.q, sample.error) if q >= 8])
    f8, f40 = fnorm_oracle.fnorm_values(TOOL, [8.0, 40.0])
    onsets = {t: (onset(sample, -1, t), onset(sample, 1, t)) for t in TAIL_THRESHOLDS}

    def first(threshold):
        return min(onsets[threshold])

    if f8 == f40:
        far = (f"fnorm(8) = fnorm(40) = 1 − {sci(1 - f8)} (the subtraction is exact)")
    else:
        far = f"fnorm(8) = 1 − {sci(1 - f8)} and fnorm(40) = 1 − {sci(1 - f40)}"
    text = [
        "# Accuracy of fnorm",
        "",
        "![Error of fnorm against the exact Φ](accuracy.png)",
        "",
        f"fnorm(q) against Φ(q) computed with mpmath to 50 digits, at {n} arguments over q "
        "from −9 to 9 (a grid of 0.02, finer where the error bends or matters). Top: the "
        "error fnorm(q) − Φ(q). Bottom: that error relative to the smaller tail "
        "min(Φ(q), 1 − Φ(q)), "
        "which is what counts when fnorm gives a tail probability (fnorm(q) for q < 0, "
        "1 − fnorm(q) for q > 0, a subtraction that is exact in binary64). Shaded: |q| ≤ 5, "
        "where fnorm is within 2·10<sup>−12</sup> of Φ; dashed: that bound.",
        "",
        f"For |q| ≤ 5 the error stays within ±{sci(peak)} (largest at q = {signed(peak_q)}). "
        "fnorm is a little too small for q > 0 and a little too large for q < 0: the "
        "trapezoid rule at the step ε = 10<sup>−5</sup> falls short of the integral by about "
        f"(ε²/12)·|q|·φ(q), up to {sci(rule_peak)} at |q| = 1, and the rounding of the "
        f"abscissae and of the running sum adds up to {sci(rounding, 1)}, with kinks at "
        "|q| = 0.5 and 1, where the abscissae enter a new binade. Near |q| = 1 the two "
        "partly cancel. Beyond |q| ≈ 4 only the rounding is left: about "
        f"{sci(lower_settled)} for q < 0, and {sci(upper_before)} for q > 0 up to 7, then "
        f"{sci(upper_settled)} once the last areas are too small to change the running sum "
        f"(q ≳ 7.2); {far}.",
        "",
        "That error does not shrink with the tail, so the relative tail error grows like "
        "1 / tail: a tail probability from fnorm is good to a relative 10<sup>−6</sup> only up "
        f"to |q| ≈ {signed(first(1e-6))}, to 10<sup>−3</sup> up to |q| ≈ "
        f"{signed(first(1e-3))} (tails down to about "
        f"{sci(fnorm_oracle.smaller_tail(first(1e-3)), 0)}), and has no correct digit beyond "
        f"|q| ≈ {signed(first(1.0))}. fnorm(q) + fnorm(−q) is not exactly 1: the two walks "
        "use different abscissae and round differently.",
        "",
        "| measure | over | value | at q |",
        "|---|---|---:|---:|",
    ]
    for limit in (1, 3, 5, 8):
        value, q = largest(sample.error, sample.q, limit)
        text.append(f"| largest \\|fnorm − Φ\\| | \\|q\\| ≤ {limit} | {sci(value)} | "
                    f"{signed(q)} |")
    for limit in (3, 5, 6, 7):
        value, q = largest(sample.tail_error, sample.q, limit)
        text.append(f"| largest relative tail error | \\|q\\| ≤ {limit} | {sci(value)} | "
                    f"{signed(q)} |")
    sums = [(abs(mpmath.mpf(at[s]) + at[-s] - 1), s) for s in sample.q if 0 < s <= 4]
    value, s = max(sums)
    text += [
        f"| largest \\|fnorm(q) + fnorm(−q) − 1\\| | \\|q\\| ≤ 4 | {sci(value)} | "
        f"±{signed(s)} |",
        "",
        "| relative tail error above | for q < 0 from | for q > 0 from |",
        "|---|---:|---:|",
    ]
    for threshold in TAIL_THRESHOLDS:
        lower, upper = onsets[threshold]
        text.append(
            f"| {power_of_ten(round(math.log10(threshold)))} | {signed(-lower)} "
            f"(tail {sci(fnorm_oracle.smaller_tail(lower), 1)}) | {signed(upper)} "
            f"(tail {sci(fnorm_oracle.smaller_tail(upper), 1)}) |")
    text += [
        "",
        "The largest values are over the sampled arguments. An onset is the |q| from which on "
        "every evaluated argument on that side is above the threshold, narrowed to 0.001 by "
        "bisection. `ctest --preset native -R fnorm_accuracy` holds the bounds: "
        "2·10<sup>−12</sup> for |q| ≤ 5 and 10<sup>−13</sup> for the sum up to |q| ≤ 4.",
        "",
        "Made by `scripts/accuracy.py` from the native build, with:",
        "",
    ]
    text += [f"- {name}: {version}" for name, version in versions()]
    text += [
        f"- fnorm's results: SHA-256 `{digest}` of their bit patterns (16 hexadecimal digits "
        "and a line end each, in the order of the arguments, from q = −9 up)",
        "",
    ]
    return "\n".join(text)


def main():
    build_tool()
    sizes = magnitudes()
    arguments = [-s for s in reversed(sizes) if s > 0] + sizes
    sample = Sample(arguments)
    digest = hashlib.sha256("".join(f"{fnorm_oracle.bits_of(f):016x}\n"
                                    for f in sample.fnorm).encode()).hexdigest()
    os.makedirs(DOCS, exist_ok=True)
    plot(sample, os.path.join(DOCS, "accuracy.png"))
    with open(os.path.join(DOCS, "accuracy.md"), "w", encoding="utf-8") as out:
        out.write(page(sample, digest))
    print(f"wrote docs/accuracy.md and docs/accuracy.png ({len(arguments)} arguments)")


if __name__ == "__main__":
    main()
