"""FNORM against the exact Phi (mpmath, 50 digits): the bounds that
docs/accuracy.md states.

- |FNORM(q) - Phi(q)| <= 2e-12 for |q| <= 5, both signs; the arguments are
  denser near 0 and near |q| = 1.5, where the error is largest, and include
  the short walks (one shortened step, one full step and a bit).
- |FNORM(q) + FNORM(-q) - 1| <= 1e-13 for |q| <= 4, and the sum is not 1 for
  every q: the two walks use different abscissae and round differently.

Usage: fnorm_accuracy_test.py FNORM_BITS_PROGRAM
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fnorm_oracle  # noqa: E402

ERROR_BOUND = 2e-12
SYMMETRY_BOUND = 1e-13


def magnitudes():
    """Arguments' magnitudes, each exactly the double nearest its decimal."""
    short_walks = [5e-324, 1e-20, 1e-6, 9.99999e-6, 1e-5, 1.5e-5, 2e-5, 1e-4]
    near_zero = [k / 1000 for k in range(5, 100, 5)]
    everywhere = [k / 10 for k in range(1, 51)]
    near_peak = [k / 100 for k in range(121, 181, 2)]
    return sorted(set(short_walks + near_zero + everywhere + near_peak))


def main():
    tool = sys.argv[1]
    sizes = magnitudes()
    arguments = sizes + [-s for s in sizes]
    results = dict(zip(arguments, fnorm_oracle.fnorm_values(tool, arguments)))

    failures = []
    worst = (0, None)
    for q in arguments:
        error = fnorm_oracle.error(q, results[q])
        if abs(error) > worst[0]:
            worst = (abs(error), q)
        if not abs(error) <= ERROR_BOUND:
            failures.append(f"q = {q!r}: FNORM - Phi = {float(error):.4e}, beyond {ERROR_BOUND}")

    sums = [(s, fnorm_oracle.mpmath.mpf(results[s]) + results[-s] - 1) for s in sizes if s <= 4]
    worst_sum = max(sums, key=lambda pair: abs(pair[1]))
    for s, excess in sums:
        if not abs(excess) <= SYMMETRY_BOUND:
            failures.append(
                f"q = {s!r}: FNORM(q) + FNORM(-q) - 1 = {float(excess):.4e}, "
                f"beyond {SYMMETRY_BOUND}"
            )
    if all(excess == 0 for _, excess in sums):
        failures.append("FNORM(q) + FNORM(-q) is exactly 1 for every q: the walks are not distinct")

    print(f"{len(arguments)} arguments with |q| <= 5: largest |FNORM - Phi| "
          f"{float(worst[0]):.4e} at q = {worst[1]!r}")
    print(f"{len(sums)} pairs with |q| <= 4: largest |FNORM(q) + FNORM(-q) - 1| "
          f"{float(abs(worst_sum[1])):.4e} at |q| = {worst_sum[0]!r}")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
