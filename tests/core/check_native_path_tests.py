#!/usr/bin/env python3
"""The per-path native tests (the GoogleTest cases named Paths/<suite>.<test>/
<path>) are exactly the paths of the core's list, as the build read it: each
such test has one case a lane path (the plain walk's too, where it takes
part), and the certified ones one a certified path, neither more nor fewer.
A path whose test cases were left out, or a hand-written list of paths that
has fallen behind the list, fails here.

usage: check_native_path_tests.py LANE_PATHS CERTIFIED_PATHS PROGRAM...
  (LANE_PATHS and CERTIFIED_PATHS: names joined by commas, in the list's order)
"""
import re
import subprocess
import sys

from harness.tally import check, finish

lane_paths = sys.argv[1].split(",")
certified_paths = sys.argv[2].split(",")
cases = {}
for program in sys.argv[3:]:
    listing = subprocess.run([program, "--gtest_list_tests"], check=True, capture_output=True,
                             text=True).stdout
    suite = None
    for line in listing.splitlines():
        if not line.startswith(" "):
            suite = line.strip()
        elif suite is not None and suite.startswith("Paths/"):
            m = re.match(r"\s+(\w+)/(\w+)", line)
            if m:
                cases.setdefault(suite + m.group(1), []).append(m.group(2))

check(len(cases) >= 5, "the per-path tests are listed", str(sorted(cases)))
for test, paths in sorted(cases.items()):
    if test.startswith("Paths/Certified"):
        check(paths == certified_paths, f"{test}: one case a certified path, in the list's order",
              f"cases {paths}, list {certified_paths}")
    else:
        expected = lane_paths if "plain" not in paths else ["plain", *lane_paths]
        check(paths == expected, f"{test}: one case a path, in the list's order",
              f"cases {paths}, list {expected}")
finish()
