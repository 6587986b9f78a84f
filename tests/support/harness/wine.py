"""Running a Windows program under Wine with a bounded time: plainly, through
a Windows parent that reads the whole exit code, or interactively.

Every Wine run gets the environment of scripts/wine-env.sh, read by sourcing
that fragment as the scripts do. Standard input comes from a pipe fed by a
thread, from a file holding given bytes, from a path or descriptor, or is
closed; standard output and standard error go to files, never to pipes
(Wine's own background processes, started when its server starts, inherit
the descriptors and would hold a pipe open after the program has ended).
Every run has a timeout, so a program that hangs fails its check instead of
the suite; a run that Wine lost is run once more (lost_runs)."""

from __future__ import annotations

import concurrent.futures
import contextlib
import dataclasses
import functools
import os
import pathlib
import re
import subprocess
import tempfile
import threading
import time
from typing import Optional

from harness import TOP
from harness.lost_runs import lost_run, once_more_if_lost

WINE_RUN = TOP / "scripts" / "wine-run"
WINE_ENV = TOP / "scripts" / "wine-env.sh"

DEFAULT_TIMEOUT = 60.0

# Standard input closed (stdin_from=CLOSED).
CLOSED = "closed"


@functools.cache
def wine_environment() -> dict[str, str]:
    """The Wine variables (WINE...) that scripts/wine-env.sh exports, as the
    scripts get them: the fragment is sourced in a clean environment."""
    listing = subprocess.run(["env", "-i", "bash", "-c", 'top="$0"; . "$1"; env -0', str(TOP),
                              str(WINE_ENV)], check=True, capture_output=True, timeout=30).stdout
    pairs = (entry.split("=", 1) for entry in listing.decode().split("\0") if "=" in entry)
    return {name: value for name, value in pairs if name.startswith("WINE")}


WINE_DEBUG_LINE = re.compile(rb"^[0-9a-f]{4,8}:(trace|fixme|err|warn):")
LOADED_MODULE = re.compile(r'Loaded L"(.*)" at ([0-9A-Fa-f]+)')


@dataclasses.dataclass(frozen=True)
class Run:
    status: int
    stdout: bytes
    stderr: bytes
    debug: tuple[bytes, ...] = ()  # Wine's debug lines, taken out of stderr
    bases: dict = dataclasses.field(default_factory=dict)  # loader trace: file name -> base

    def describe(self) -> str:
        return f"status {self.status}, stdout {self.stdout[:200]!r}, stderr {self.stderr[:400]!r}"


class Timeout(AssertionError):
    """The program did not end within its time."""


def command(program: os.PathLike | str, *args: str) -> list[str]:
    return [str(WINE_RUN), str(program), *args]


def loaded_modules(trace: str) -> dict[str, int]:
    """Where Wine's loader mapped each module, from the lines of its +loaddll
    trace: lower-case file name -> load base."""
    bases = {}
    for line in trace.splitlines():
        m = LOADED_MODULE.search(line)
        if m:
            name = m.group(1).replace("\\\\", "\\").split("\\")[-1].lower()
            bases[name] = int(m.group(2), 16)
    return bases


def run(program: os.PathLike | str, args=(), stdin: Optional[bytes] = b"", *,
        stdin_from=None, stdout_to=None, stderr_to=None, **kwargs) -> Run:
    """Runs a Windows program under Wine (see run_once). A run that Wine
    lost (lost_runs) is run once more, and a note says so; that needs both
    streams collected and an input that can be given again (not an open
    descriptor)."""
    if stdout_to is None and stderr_to is None and not isinstance(stdin_from, int):
        return once_more_if_lost(
            lambda: run_once(program, args, stdin, stdin_from=stdin_from, **kwargs), program, args)
    return run_once(program, args, stdin, stdin_from=stdin_from, stdout_to=stdout_to,
                    stderr_to=stderr_to, **kwargs)


def run_once(program: os.PathLike | str, args=(), stdin: Optional[bytes] = b"", *,
             stdin_from_file: bool = False, stdin_from=None, stdout_to=None, stderr_to=None,
             loader_trace: bool = False, wine_debug: Optional[str] = None, cwd=None,
             timeout: float = DEFAULT_TIMEOUT) -> Run:
    """Runs a Windows program under Wine once and waits at most `timeout` seconds.

    Standard input: `stdin` through a pipe, or (stdin_from_file) from a file
    holding it; or stdin_from, a path opened for reading (a file, a
    directory, a device), an open descriptor, or CLOSED. stdout_to and
    stderr_to send that stream to a path or an open file instead of
    collecting it (the stream's bytes in Run are then empty). With
    loader_trace, Run.bases tells where the loader mapped each module; with
    wine_debug, Wine writes those debug channels. Wine's debug lines are
    taken out of standard error into Run.debug. cwd is the folder the run
    starts in."""
    if loader_trace:
        wine_debug = "+loaddll" + ("," + wine_debug if wine_debug else "")
    env = None
    argv = command(program, *args)
    if wine_debug:
        # The environment of the launcher with debug channels on, and the
        # loader itself, as the launcher would force WINEDEBUG back.
        env = {**os.environ, **wine_environment(), "WINEDEBUG": wine_debug}
        wine = "/usr/lib/wine/wine64" if os.path.exists("/usr/lib/wine/wine64") else "wine"
        argv = [wine, str(program), *args]
    if stdin_from == CLOSED:
        argv = ["bash", "-c", 'exec "$0" "$@" <&-', *argv]
    with contextlib.ExitStack() as stack:
        def target(where):
            if where is None:
                return stack.enter_context(tempfile.TemporaryFile()), True
            if isinstance(where, (str, os.PathLike)):
                return stack.enter_context(open(where, "wb")), False
            return where, False
        out, collect_out = target(stdout_to)
        err, collect_err = target(stderr_to)
        feed = None
        if stdin_from == CLOSED:
            source = subprocess.DEVNULL
        elif isinstance(stdin_from, int):
            source = stdin_from
        elif stdin_from is not None:
            source = os.open(stdin_from, os.O_RDONLY)
            stack.callback(os.close, source)
        elif stdin_from_file:
            source = stack.enter_context(tempfile.TemporaryFile())
            source.write(stdin or b"")
            source.seek(0)
        else:
            source, feed = subprocess.PIPE, stdin or b""
        process = subprocess.Popen(argv, stdin=source, stdout=out, stderr=err, env=env,
                                   cwd=cwd, start_new_session=True)
        if feed is not None:
            _feed(process, feed)
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            _kill(process)
            raise Timeout(f"{program} did not end within {timeout} s")
        stdout = _read(out) if collect_out else b""
        stderr = _read(err) if collect_err else b""
    debug, bases = [], {}
    if wine_debug:
        kept = []
        for line in stderr.splitlines(keepends=True):
            (debug if WINE_DEBUG_LINE.match(line) else kept).append(line)
        stderr = b"".join(kept)
        bases = loaded_modules(b"".join(debug).decode("latin-1"))
    return Run(process.returncode, stdout, stderr, tuple(debug), bases)


def run_many(program: os.PathLike | str, inputs: list[bytes], *, workers: int = 6,
             **kwargs) -> list[Run]:
    """Runs one process per stdin input, several at a time; results in input order."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        return list(pool.map(lambda data: run(program, (), data, **kwargs), inputs))


def _feed(process: subprocess.Popen, data: bytes) -> None:
    """Writes stdin from a thread, so that a program that stops reading (or
    ends) does not block the test; a closed pipe just ends the feeding."""
    def feed():
        try:
            process.stdin.write(data)
        except (BrokenPipeError, OSError):
            pass
        finally:
            try:
                process.stdin.close()
            except (BrokenPipeError, OSError):
                pass
    threading.Thread(target=feed, daemon=True).start()


def _read(f) -> bytes:
    f.seek(0)
    return f.read()


def _kill(process: subprocess.Popen) -> None:
    try:
        os.killpg(process.pid, 9)
    except ProcessLookupError:
        pass
    process.wait()


class Interactive:
    """A run whose standard input is a pipe kept open by the test and whose
    standard output goes to a file, so the test can see what the program has
    written while it still waits for input."""

    def __init__(self, program: os.PathLike | str):
        self._out = tempfile.NamedTemporaryFile(delete=False)
        self._err = tempfile.TemporaryFile()
        self.process = subprocess.Popen(command(program), stdin=subprocess.PIPE, stdout=self._out,
                                        stderr=self._err, start_new_session=True)

    def output(self) -> bytes:
        return pathlib.Path(self._out.name).read_bytes()

    def wait_for_output(self, expected: bytes, timeout: float = DEFAULT_TIMEOUT) -> bytes:
        """Waits until the output file holds at least `expected` (or the program ends)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            seen = self.output()
            if len(seen) >= len(expected) or self.process.poll() is not None:
                return self.output()
            time.sleep(0.01)
        return self.output()

    def running(self) -> bool:
        return self.process.poll() is None

    def send(self, data: bytes) -> None:
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def close_input(self) -> None:
        self.process.stdin.close()

    def finish(self, timeout: float = DEFAULT_TIMEOUT) -> Run:
        """Closes standard input (if still open) and waits for the end."""
        if not self.process.stdin.closed:
            self.process.stdin.close()
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise Timeout(f"the program did not end within {timeout} s")
        return self._result()

    def kill(self) -> None:
        _kill(self.process)
        self._cleanup()

    def _result(self) -> Run:
        out = self.output()
        self._err.seek(0)
        err = self._err.read()
        self._cleanup()
        return Run(self.process.returncode, out, err)

    def _cleanup(self) -> None:
        self._err.close()
        self._out.close()
        try:
            os.unlink(self._out.name)
        except FileNotFoundError:
            pass

    def __enter__(self) -> "Interactive":
        return self

    def __exit__(self, *exc) -> None:
        # The output file is kept on disk while the run lasts; it goes also
        # when a test leaves the block without finish() (a failed check).
        if self.process.poll() is None:
            self.kill()
        else:
            self._cleanup()


def windows_path(path) -> str:
    """The path of a Unix file as a Windows program under Wine names it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


WINDOWS_EXIT_CODE = re.compile(rb"exit code (\d+)\r\n\Z")
# The status launcher's own status where CreateProcessA failed
# (tests/failure/win32/status_launcher.cpp).
LAUNCHER_NOT_STARTED = 251


def run_for_exit_code(launcher, program, args=(), *, invalid_stdin: bool = False,
                      **kwargs) -> Run:
    """A run of `program` through the status launcher (a Windows parent that
    reads the exit code with GetExitCodeProcess), with the whole exit code
    as status: a Unix shell under Wine sees only its low 8 bits. With
    invalid_stdin, the program's standard input is a handle that names
    nothing. The launcher's own last line is taken off standard output. A
    run of the program that Wine lost (lost_runs) is run once more."""
    option = ["--invalid-stdin"] if invalid_stdin else []
    not_started = []  # whether the last attempt's launcher could not start the program

    def child_run() -> Run:
        r = run(launcher, [*option, windows_path(program), *args], **kwargs)
        m = WINDOWS_EXIT_CODE.search(r.stdout)
        not_started[:] = [m is None and r.status == LAUNCHER_NOT_STARTED and not r.stdout
                          and not r.stderr]
        if not_started[0]:
            return r
        assert m, "no exit code from the launcher: " + r.describe()
        return dataclasses.replace(r, status=int(m.group(1)), stdout=r.stdout[:m.start()])

    def lost(status: int, stdout: bytes, stderr: bytes):
        # Wine's CreateProcess failed for a program that starts on every
        # other run: the program never ran, so the outcome is Wine's.
        if not_started[0]:
            return "the status launcher could not start it (status 251, nothing written)"
        return lost_run(status, stdout, stderr)

    return once_more_if_lost(child_run, program, args, lost)
