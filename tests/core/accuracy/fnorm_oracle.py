"""FNORM as the native build computes it, and the exact Phi from mpmath.

fnorm_values() runs the program fnorm_bits, which evaluates the project's
own core: Python only sends arguments and reads results, both as binary64
bit patterns. Phi is mpmath's ncdf at 50 significant digits; every double
converts to an mpf exactly, so the errors below carry no rounding of their
own beyond those 50 digits.
"""

import struct
import subprocess
import sys

try:
    import mpmath
except ImportError:
    raise SystemExit(
        f"{sys.executable} has no mpmath: install python3-mpmath (scripts/setup.sh does)"
    ) from None

mpmath.mp.dps = 50


def bits_of(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def double_of(bits):
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


def fnorm_values(tool, arguments):
    """FNORM(q) for each q, from the native program at path tool."""
    text = "".join(f"{bits_of(q):016x}\n" for q in arguments)
    run = subprocess.run([tool], input=text, capture_output=True, text=True, check=True)
    lines = run.stdout.splitlines()
    if len(lines) != len(arguments):
        raise RuntimeError(f"{tool}: {len(lines)} results for {len(arguments)} arguments")
    return [double_of(int(line, 16)) for line in lines]


def phi(q):
    """Phi(q) to 50 digits."""
    return mpmath.ncdf(mpmath.mpf(q))


def smaller_tail(q):
    """min(Phi(q), 1 - Phi(q)) = Phi(-|q|), computed without cancellation."""
    return mpmath.ncdf(-abs(mpmath.mpf(q)))


def error(q, result):
    """result - Phi(q), exactly up to the 50 digits of Phi."""
    return mpmath.mpf(result) - phi(q)
