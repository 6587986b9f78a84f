#!/usr/bin/env python3
"""libnormlib.so under valgrind (Debian's, which lacks AVX-512 and some AVX2
instructions), through a C host: with NORMLIB_MAX_PATH=sse2 every run ends
normally, valgrind reports no error and the results are the core's bits;
arguments whose walks are short (q > 0, q just below 0, the edges), so that
the run under valgrind stays short. Without the cap the result is printed
for the record (valgrind 3.19 stops on the AVX2 paths with SIGILL).

usage: check_valgrind.py VALGRIND C_HOST CORE_FNORM_BITS
"""
import os
import subprocess
import sys

from harness.tally import check, finish

valgrind, host, core_program = sys.argv[1:4]
arguments = ["3ff8000000000000", "4002000000000000", "bf847ae147ae147b", "bfa999999999999a",
             "3eb0c6f7a0b5ed8d", "7ff8000000000000", "0000000000000000", "8000000000000000",
             "7ff0000000000000", "c043800000000000"]
text = "".join(a + "\n" for a in arguments)
core = subprocess.run([core_program], input=text, capture_output=True, text=True,
                      check=True).stdout.split()


def under_valgrind(cap):
    env = {k: v for k, v in os.environ.items() if k != "NORMLIB_MAX_PATH"}
    if cap is not None:
        env["NORMLIB_MAX_PATH"] = cap
    return subprocess.run([valgrind, "-q", "--error-exitcode=99", host], input=text, env=env,
                          capture_output=True, text=True, timeout=600)


done = under_valgrind("sse2")
check(done.returncode == 0 and done.stderr == "",
      "NORMLIB_MAX_PATH=sse2: the host ends normally, valgrind reports nothing",
      f"status {done.returncode}: {done.stderr[-2000:]}")
check(done.stdout.split() == core, "NORMLIB_MAX_PATH=sse2: the core's bits for every argument",
      f"{done.stdout.split()} != {core}")
uncapped = under_valgrind(None)
print(f"     (without the cap: status {uncapped.returncode}, "
      f"{'SIGILL' if 'SIGILL' in uncapped.stderr else 'no SIGILL'})")
finish()
