#!/usr/bin/env python3
"""What the module's thread pool and its walk-path cap promise a user: every
thread count gives the one-thread bits in the same places (strided and
reversed views, out=, where=), also in a child made by fork, the flags of
every element reach NumPy's error state whichever thread raised them, the counts set_num_threads and
NORMLIB_NUM_THREADS choose (the usable CPUs by default), another Python
thread runs while a call computes (the interpreter lock is let go), Ctrl-C
stops a long call with KeyboardInterrupt before its end, and every cap of
NORMLIB_MAX_PATH (the names of the core's path list) gives the uncapped bits
on the path it names, an unknown name said once on standard error and
ignored.

usage: check_pool_and_paths.py PATH_LIST_HEADER   (normlib on PYTHONPATH)
"""
import os
import pathlib
import subprocess
import sys
import threading
import time
import warnings

import numpy as np

import normlib
from harness import walk_path_list
from harness.tally import case, check, finish

# The shipped paths, then the test paths (which the walk never takes).
PATHS, TEST_PATHS = walk_path_list.names(text=pathlib.Path(sys.argv[1]).read_text())


def bits(a) -> list[int]:
    return np.asarray(a, dtype=np.float64).view(np.uint64).ravel().tolist()


def child(code: str, **env) -> subprocess.CompletedProcess:
    """code run by a fresh interpreter that imports normlib with env added."""
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("NORMLIB_NUM_THREADS", "NORMLIB_MAX_PATH")}
    environment.update(env)
    return subprocess.run([sys.executable, "-c", code], env=environment, capture_output=True,
                          text=True, timeout=300)


generator = np.random.default_rng(32)
# Cheap and dear arguments mixed, the edges among them, in an order that
# puts each kind into several chunks.
q = np.concatenate([generator.uniform(-9.5, 0.0, 300), generator.uniform(0.0, 9.0, 300),
                    generator.uniform(-40.0, -9.5, 40),
                    [0.0, -0.0, np.inf, -np.inf, 1e-300, -1e-300, 37.5, -37.5]])
generator.shuffle(q)
normlib.set_num_threads(1)
with np.errstate(all="ignore"):
    one_thread = bits(normlib.fnorm(q))


@case("every thread count gives the one-thread bits in the same places")
def same_bits():
    for threads in (2, 3, 4, 7, 16):
        normlib.set_num_threads(threads)
        with np.errstate(all="ignore"):
            whole = bits(normlib.fnorm(q))
            reversed_out = np.full(2 * q.size, np.nan)
            normlib.fnorm(q[::-1], out=reversed_out[::-2])
            masked = np.full(q.size, 7.0)
            where = np.arange(q.size) % 3 != 1
            normlib.fnorm(q, out=masked, where=where)
            as_float32 = bits(normlib.fnorm(q.astype(np.float32)))
        with np.errstate(all="ignore"):
            normlib.set_num_threads(1)
            float32_alone = bits(normlib.fnorm(q.astype(np.float32)))
            normlib.set_num_threads(threads)
        check(whole == one_thread, f"{threads} threads: a contiguous array")
        check(bits(reversed_out[::-2]) == one_thread[::-1] and
              np.isnan(reversed_out[0::2]).all(),
              f"{threads} threads: a reversed view into every other element of out=")
        expected = [b if w else bits(7.0)[0] for b, w in zip(one_thread, where)]
        check(bits(masked) == expected, f"{threads} threads: where= leaves the others")
        check(as_float32 == float32_alone, f"{threads} threads: float32 input (NumPy's buffers)")
    normlib.set_num_threads(1)


@case("the flags of every element reach NumPy's error state, whichever thread raised them")
def gathered_flags():
    normlib.set_num_threads(4)
    for special, flag, text in ((np.nan, "invalid", "invalid value"),
                                (-1e200, "over", "overflow"), (40.0, "under", "underflow")):
        for place in (0, 333, 2047):  # in the calling thread's chunk or another's
            values = np.full(2048, 0.25)
            values[place] = special
            with np.errstate(all="ignore", **{flag: "raise"}):
                try:
                    normlib.fnorm(values)
                    error = None
                except FloatingPointError as raised:
                    error = str(raised)
            check(error == f"{text} encountered in fnorm",
                  f"{flag}: element {place} of 2048 on 4 threads raises", str(error))
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        values = np.full(4096, -0.5)
        values[[5, 4000]] = np.nan
        normlib.fnorm(values)
    said = [str(w.message) for w in caught]
    check(said == ["invalid value encountered in fnorm"],
          "two NaNs in different chunks: NumPy's one warning", str(said))
    normlib.set_num_threads(1)


@case("a child made by fork after the pool ran makes a pool of its own")
def forked():
    normlib.set_num_threads(4)
    with np.errstate(all="ignore"):
        normlib.fnorm(q)  # the parent's pool exists now
    reader, writer = os.pipe()
    child = os.fork()
    if child == 0:
        os.close(reader)
        with np.errstate(all="ignore"):
            result = bits(normlib.fnorm(q))
        threads = len(os.listdir("/proc/self/task"))
        os.write(writer, (" ".join(map(str, [threads] + result))).encode())
        os._exit(0)
    os.close(writer)
    with os.fdopen(reader, "rb") as stream:
        said = stream.read().decode().split()
    _, status = os.waitpid(child, 0)
    check(status == 0 and [int(b) for b in said[1:]] == one_thread,
          "the forked child gets the one-thread bits", f"status {status}, {len(said)} results")
    check(said and int(said[0]) >= 4, "it started its own pool threads (4 threads or more)",
          said[:1])
    normlib.set_num_threads(1)


@case("the thread count: set_num_threads, NORMLIB_NUM_THREADS, the usable CPUs by default")
def thread_counts():
    normlib.set_num_threads(5)
    check(normlib.get_num_threads() == 5, "set_num_threads(5) then get_num_threads() is 5")
    for wrong in (0, -1, 2000):
        try:
            normlib.set_num_threads(wrong)
            error = None
        except ValueError as raised:
            error = raised
        check(error is not None and normlib.get_num_threads() == 5,
              f"set_num_threads({wrong}) raises ValueError and keeps the count")
    normlib.set_num_threads(1)
    code = "import os, normlib; print(normlib.get_num_threads(), len(os.sched_getaffinity(0)))"
    counts = child(code).stdout.split()
    check(len(counts) == 2 and counts[0] == counts[1],
          "by default the CPUs the process may use (sched_getaffinity)", str(counts))
    pinned = subprocess.run(["taskset", "-c", "0,1", sys.executable, "-c", code],
                            capture_output=True, text=True,
                            env={k: v for k, v in os.environ.items()
                                 if k != "NORMLIB_NUM_THREADS"})
    check(pinned.stdout.split() == ["2", "2"], "under taskset -c 0,1: 2",
          pinned.stdout + pinned.stderr)
    done = child(code, NORMLIB_NUM_THREADS="3")
    check(done.stdout.split()[:1] == ["3"] and done.stderr == "", "NORMLIB_NUM_THREADS=3: 3",
          done.stdout + done.stderr)
    done = child(code, NORMLIB_NUM_THREADS="many")
    check(done.stdout.split()[0] == done.stdout.split()[1] and
          done.stderr.count("NORMLIB_NUM_THREADS=many") == 1 and done.stderr.count("\n") == 1,
          "NORMLIB_NUM_THREADS=many: said once on standard error, the default kept",
          done.stdout + done.stderr)


@case("another Python thread runs while a call computes, on 1 thread and on 4")
def lock_let_go():
    # 400 dear elements: NumPy itself keeps the interpreter lock for arrays
    # this short, so only the module's own release lets the other thread in.
    dear = np.full(400, -9.25)
    for threads in (1, 4):
        normlib.set_num_threads(threads)
        stamps, go, stop = [], threading.Event(), threading.Event()

        def ticker():
            go.wait()
            while not stop.is_set():
                stamps.append(time.monotonic())

        thread = threading.Thread(target=ticker)
        thread.start()
        go.set()
        time.sleep(0.01)
        began = time.monotonic()
        normlib.fnorm(dear)
        ended = time.monotonic()
        stop.set()
        thread.join()
        span = ended - began
        inside = [t for t in stamps if began + span / 4 < t < ended - span / 4]
        check(len(inside) > 0, f"{threads} thread(s): the other thread ran in the middle half "
              f"of the {span * 1e3:.0f} ms call", f"{len(stamps)} stamps, none inside")
    normlib.set_num_threads(1)


@case("Ctrl-C stops a long call between chunks with KeyboardInterrupt")
def interrupted():
    code = """
import os, signal, sys, threading, time
import numpy as np, normlib
normlib.set_num_threads(int(sys.argv[1]))
q = np.full(100000, float(sys.argv[2]))
out = np.full(q.size, np.nan)
def press():
    time.sleep(0.3)
    global pressed
    pressed = time.monotonic()
    os.kill(os.getpid(), signal.SIGINT)
threading.Thread(target=press).start()
try:
    normlib.fnorm(q, out=out)
    print("finished")
except KeyboardInterrupt:
    print("KeyboardInterrupt", int(np.isnan(out).sum()), time.monotonic() - pressed)
"""
    for threads, value in ((1, -9.25), (4, -9.25), (4, -4.0)):
        done = subprocess.run([sys.executable, "-c", code, str(threads), str(value)],
                              capture_output=True, text=True, timeout=600)
        said = done.stdout.split()
        ok = done.returncode == 0 and said[:1] == ["KeyboardInterrupt"] and int(said[1]) > 0
        check(ok, f"{threads} thread(s), q = {value}: KeyboardInterrupt with results unwritten",
              done.stdout + done.stderr)
        if ok:
            print(f"     (raised {float(said[2]) * 1e3:.0f} ms after the signal)")


@case("every cap of NORMLIB_MAX_PATH: the path it allows, the uncapped bits")
def caps():
    check(PATHS[:2] == ["plain", "sse2"] and len(PATHS) >= 3,
          "the path list read from the core", str(PATHS))
    sample = q[::4]
    code = f"""
import sys, numpy as np, normlib
q = np.frombuffer(bytes.fromhex(sys.argv[1]))
with np.errstate(all="ignore"):
    print(normlib.walk_path, normlib.fnorm(q).tobytes().hex())
"""
    fastest = normlib.walk_path
    check(fastest in PATHS, "walk_path names a path of the list", fastest)
    with np.errstate(all="ignore"):
        expected = normlib.fnorm(sample).tobytes().hex()
    for cap in PATHS:
        done = subprocess.run([sys.executable, "-c", code, sample.tobytes().hex()],
                              env=dict(os.environ, NORMLIB_MAX_PATH=cap),
                              capture_output=True, text=True, timeout=300)
        said = done.stdout.split()
        allowed = PATHS[min(PATHS.index(cap), PATHS.index(fastest))]
        # Every x86-64 runs sse2; above it a CPU may lack a path in between.
        exact = PATHS.index(cap) <= 1 or PATHS.index(cap) >= PATHS.index(fastest)
        path_ok = len(said) == 2 and (said[0] == allowed if exact else
                                      PATHS.index(said[0]) <= PATHS.index(allowed))
        check(path_ok and said[1] == expected and done.stderr == "",
              f"NORMLIB_MAX_PATH={cap}: walk_path {allowed}, the uncapped bits, nothing said",
              done.stdout[:80] + done.stderr)
    for unknown in ["avx3"] + TEST_PATHS[:1]:
        done = subprocess.run([sys.executable, "-c", code, sample.tobytes().hex()],
                              env=dict(os.environ, NORMLIB_MAX_PATH=unknown),
                              capture_output=True, text=True, timeout=300)
        said = done.stdout.split()
        check(done.returncode == 0 and said[:1] == [fastest] and said[1:] == [expected] and
              done.stderr.count("\n") == 1 and f"NORMLIB_MAX_PATH={unknown} " in done.stderr and
              all(p in done.stderr for p in PATHS),
              f"{unknown} (no shipped path): said once on standard error with the names, no cap",
              done.stdout[:80] + done.stderr)


finish()
