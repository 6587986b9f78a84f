"""Which outcomes of a run the harness takes for Wine's losses (and runs
again) and which it leaves to the test: a table of outcomes with the verdict
each must get. The program's own failures must never pass for a loss.

usage: check_lost_run.py"""

from harness.lost_runs import WINE_CLIENT_ERROR, lost_run, once_more_if_lost
from harness.results import result_line
from harness.tally import check, finish
from harness.wine import Run

RESULT = result_line(b" 9.3319279872946925E-001")
ASSERTION = (b"Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion "
             b"`ns != LM_ID_BASE || i == nloaded' failed!\n")
RUNTIME_ERROR_1 = b"Runtime error 1 at $0000000140001234\r\n  $0000000140001234\r\n\r\n"

CASES = [
    # (what, status, stdout, stderr, lost)
    ("status 1, nothing written", 1, b"", b"", True),
    ("status 1, Wine's client error alone", 1, b"", WINE_CLIENT_ERROR, True),
    ("status 127 after the result and the dl-fini assertion", 127, RESULT, ASSERTION, True),
    ("status 127 after a report and the dl-fini assertion", 127, b"q = ",
     b"An unhandled exception occurred at $0000000140001234:\r\n" + ASSERTION, True),
    ("Libprobe's own status 1: a read failed with error 1", 1, b"q = ", RUNTIME_ERROR_1, False),
    ("status 1 with a prompt only", 1, b"q = ", b"", False),
    ("status 1 with the client error after other text", 1, b"", b"x\n" + WINE_CLIENT_ERROR, False),
    ("status 127 without the assertion", 127, RESULT, b"", False),
    ("status 127 with text after the assertion", 127, RESULT, ASSERTION + b"more\n", False),
    ("the assertion under another status", 217, b"q = ", ASSERTION, False),
    ("status 0 with nothing written", 0, b"", b"", False),
    ("the loader's refusal: status 53, nothing written", 53, b"", b"", False),
]

for what, status, stdout, stderr, lost in CASES:
    verdict = lost_run(status, stdout, stderr)
    kind = "Wine's loss" if lost else "the program's own"
    check((verdict is not None) == lost, f"{what}: {kind}", str(verdict))

# The rerun: a lost run is run once more, and only once; the program's own
# outcome is kept as it is.
LOST, OWN, GOOD = Run(1, b"", b""), Run(1, b"q = ", RUNTIME_ERROR_1), Run(0, RESULT, b"")
RERUNS = [
    # (what, outcomes of the attempts in order, the result, attempts made)
    ("a lost run, then the program's result", [LOST, GOOD], GOOD, 2),
    ("two lost runs: the second is the test's", [LOST, LOST], LOST, 2),
    ("the program's own status 1", [OWN, GOOD], OWN, 1),
    ("a result at once", [GOOD, LOST], GOOD, 1),
]
for what, outcomes, result, attempts in RERUNS:
    left = list(outcomes)
    got = once_more_if_lost(lambda: left.pop(0), "Probe.exe", [])
    check(got == result and len(outcomes) - len(left) == attempts, f"rerun: {what}",
          f"{got.describe()}, {len(outcomes) - len(left)} attempts")
# A classifier of the caller's own: the status launcher's "could not start".
left = [Run(251, b"", b""), GOOD]
got = once_more_if_lost(lambda: left.pop(0), "Probe.exe", [],
                        lambda status, stdout, stderr: "not started" if status == 251 else None)
check(got == GOOD and not left, "rerun: a loss told by the caller's classifier", got.describe())
finish()
