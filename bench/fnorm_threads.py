#!/usr/bin/env python3
"""normlib.fnorm on one array of negative q, on 1 thread and on N threads of
the module's own pool (normlib.set_num_threads), which shows what splitting
a call over the pool gives.

Each repetition runs both, alternately; the report gives each one's best
time with the spread (best to worst) over the repetitions, the ratio of the
two best times and that ratio over N, all within this one run, with the CPU,
the CPUs this process may use and the load average before and after (the
machine may be shared). Both results are compared bit for bit. q is uniform
in [-9.5, 0), where a call walks up to 950 000 steps.

usage: PYTHONPATH=build/native/python /usr/bin/python3 bench/fnorm_threads.py
           [THREADS [COUNT [REPETITIONS]]]      (4, 10 000 and 5 by default)
"""
import os
import sys
import time

import numpy as np

import normlib

threads = int(sys.argv[1]) if len(sys.argv) > 1 else 4
count = int(sys.argv[2]) if len(sys.argv) > 2 else 10_000
repetitions = int(sys.argv[3]) if len(sys.argv) > 3 else 5
q = np.random.default_rng(26).uniform(-9.5, 0.0, count)


def cpu_name() -> str:
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return "unknown CPU"


def run(n: int, out) -> float:
    normlib.set_num_threads(n)
    began = time.perf_counter()
    normlib.fnorm(q, out=out)
    return time.perf_counter() - began


load_before = os.getloadavg()
single, pooled = np.empty(count), np.empty(count)
times = {1: [], threads: []}
for _ in range(repetitions):
    times[1].append(run(1, single))
    times[threads].append(run(threads, pooled))
load_after = os.getloadavg()

if single.view(np.uint64).tolist() != pooled.view(np.uint64).tolist():
    raise SystemExit("the pool's results differ from the single thread's")
print(f"{cpu_name()}, {os.cpu_count()} CPUs ({len(os.sched_getaffinity(0))} usable), "
      f"walk path {normlib.walk_path}")
print(f"load average (1 min) {load_before[0]:.2f} before, {load_after[0]:.2f} after")
print(f"{count} q in [-9.5, 0), {repetitions} repetitions")
for n, seconds in times.items():
    print(f"{n:3d} thread{'s' if n > 1 else ' '}: best {min(seconds) * 1e3:8.1f} ms, "
          f"worst {max(seconds) * 1e3:8.1f} ms, {min(seconds) / count * 1e6:7.1f} us per q")
ratio = min(times[1]) / min(times[threads])
print(f"speed-up 1 thread / {threads} threads (best times): {ratio:.2f}, "
      f"{ratio / threads:.2f} of the threads used")
