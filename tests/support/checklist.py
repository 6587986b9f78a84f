"""The tally of a check script: one line per check, a summary, the exit status.

Each check prints "ok" or "FAIL" with what it checks (and, when it fails,
the detail that shows why); finish() prints PASS or the number of failed
checks and ends the script with exit status 0 only if none failed.
"""
import sys

_failures = []


def check(ok, what, detail=""):
    """Records one check; returns whether it held."""
    print(("ok   " if ok else "FAIL ") + what + (f": {detail}" if detail and not ok else ""))
    if not ok:
        _failures.append(what)
    return bool(ok)


def finish():
    print("PASS" if not _failures else f"FAIL: {len(_failures)} failed")
    sys.exit(1 if _failures else 0)
