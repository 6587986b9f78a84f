"""Runs Windows programs of the build under Wine for end-to-end tests.

Every run goes through scripts/wine-run (the build tree's private prefix,
WINEDEBUG=-all). Standard input comes from a pipe or from a file, standard
output and standard error are captured as bytes, and every run has a
timeout, so a program that hangs fails its test instead of the suite.
Only the standard library is used; runs may happen in parallel.
"""

from __future__ import annotations

import concurrent.futures
import contextlib
import dataclasses
import os
import pathlib
import subprocess
import tempfile
import threading
import time
from typing import Optional

TOP = pathlib.Path(__file__).resolve().parents[2]
WINE_RUN = TOP / "scripts" / "wine-run"

DEFAULT_TIMEOUT = 30.0


@dataclasses.dataclass(frozen=True)
class Run:
    stdout: bytes
    stderr: bytes
    status: int

    def describe(self) -> str:
        return f"status {self.status}, stdout {self.stdout[:200]!r}, stderr {self.stderr[:400]!r}"


class Timeout(AssertionError):
    """The program did not end within its time."""


def command(exe: os.PathLike | str, *args: str) -> list[str]:
    return [str(WINE_RUN), str(exe), *args]


def run(exe: os.PathLike | str, stdin: bytes = b"", *, stdin_from_file: bool = False,
        stdin_path: Optional[os.PathLike | str] = None,
        stdout_path: Optional[os.PathLike | str] = None,
        timeout: float = DEFAULT_TIMEOUT) -> Run:
    """Runs exe with stdin delivered through a pipe (default), from a file
    holding `stdin`, or opened from stdin_path (a file, a directory, a
    device). With stdout_path, standard output goes there and Run.stdout is
    empty.

    Standard output and standard error are collected in files, not pipes:
    Wine's own background processes, started when its server starts, inherit
    the descriptors and would hold a pipe open after the program has ended."""
    with contextlib.ExitStack() as stack:
        out = None
        if stdout_path is not None:
            stdout_target = stack.enter_context(open(stdout_path, "wb"))
        else:
            out = stdout_target = stack.enter_context(tempfile.TemporaryFile())
        err = stack.enter_context(tempfile.TemporaryFile())
        if stdin_path is not None:
            stdin_source = os.open(stdin_path, os.O_RDONLY)
            stack.callback(os.close, stdin_source)
        elif stdin_from_file:
            stdin_source = stack.enter_context(tempfile.TemporaryFile())
            stdin_source.write(stdin)
            stdin_source.seek(0)
        else:
            stdin_source = subprocess.PIPE
        process = subprocess.Popen(command(exe), stdin=stdin_source, stdout=stdout_target,
                                   stderr=err, start_new_session=True)
        if stdin_source is subprocess.PIPE:
            _feed(process, stdin)
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            _kill(process)
            raise Timeout(f"{exe} did not end within {timeout} s")
        return Run(_read(out) if out is not None else b"", _read(err), process.returncode)


def run_many(exe: os.PathLike | str, inputs: list[bytes], *, workers: int = 6,
             **kwargs) -> list[Run]:
    """Runs one process per stdin input, several at a time; results in input order."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        return list(pool.map(lambda data: run(exe, data, **kwargs), inputs))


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

    def __init__(self, exe: os.PathLike | str):
        self._out = tempfile.NamedTemporaryFile(delete=False)
        self._err = tempfile.TemporaryFile()
        self.process = subprocess.Popen(command(exe), stdin=subprocess.PIPE, stdout=self._out,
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
        return Run(out, err, self.process.returncode)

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
