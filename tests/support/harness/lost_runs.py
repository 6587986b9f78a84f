"""Wine's lost runs: outcomes that are Wine's doing, not the program's, told
apart by their signature alone. Status 1 with not one byte on either
stream, or with only Wine's client error on standard error (the run lost
its server before the program started); or status 127 with glibc's ld.so
assertion in Wine's process exit as the last line of standard error, after
everything the program wrote. The program itself never ends so: its own
status 1 (Libprobe's "Runtime error 1") always comes with its report, and
it never ends with 127."""

from __future__ import annotations

import os
import re
from typing import Callable, Optional

WINE_CLIENT_ERROR = b"wine client error:0: recvmsg: Connection reset by peer\n"
DL_FINI_ASSERTION = re.compile(
    rb"(?:\A|\n)Inconsistency detected by ld\.so: dl-fini\.c: [^\n]*\n?\Z")


def lost_run(status: int, stdout: bytes, stderr: bytes) -> Optional[str]:
    """Why a run's outcome is Wine's loss (see above), or None when it is the
    program's own."""
    if status == 1 and not stdout and not stderr:
        return "status 1, nothing on either stream"
    if status == 1 and not stdout and stderr == WINE_CLIENT_ERROR:
        return "status 1, Wine's client error alone on standard error"
    if status == 127 and DL_FINI_ASSERTION.search(stderr):
        return "status 127, glibc's dl-fini assertion after the output"
    return None


def once_more_if_lost(attempt: Callable, program, args, lost: Callable = lost_run):
    """attempt(), a run with status, stdout and stderr, and where Wine lost
    that run (lost, lost_run unless given), a note saying so and attempt()
    once more."""
    result = attempt()
    reason = lost(result.status, result.stdout, result.stderr)
    if reason is None:
        return result
    print(f"note: Wine lost the run of {os.path.basename(program)} {list(args)} "
          f"({reason}); running it once more", flush=True)
    return attempt()
