"""Quadprobe.exe end to end under Wine: the dialogue, the reading of the
number, the closing pause, and how the run ends for any input.

Usage: dialogue_test.py <Quadprobe.exe> [unittest arguments, e.g. a class name]
"""

from __future__ import annotations

import dataclasses
import pathlib
import random
import sys
import tempfile
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
import harness  # noqa: E402

EXE = None  # set from the command line

PROMPT = b"q = "


def result_line(text: bytes) -> bytes:
    return PROMPT + b"Surface = " + text + b"\r\n"


LINE_0 = result_line(b" 5.0000000000000000E-001")
LINE_1 = result_line(b" 8.4134474606707421E-001")
LINE_MINUS_1 = result_line(b" 1.5865525393292063E-001")
LINE_1_5 = result_line(b" 9.3319279872946925E-001")


def run(stdin: bytes = b"", **kwargs) -> harness.Run:
    return harness.run(EXE, (), stdin, **kwargs)


def run_all(inputs: list[bytes], **kwargs) -> list[harness.Run]:
    return harness.run_many(EXE, inputs, **kwargs)


def assert_failure_report(test: unittest.TestCase, r: harness.Run) -> None:
    """A failure ends Quadprobe with its unhandled-exception report on
    standard error and exit status 217."""
    test.assertEqual(r.status, 217, r.describe())
    test.assertTrue(r.stderr.startswith(b"An unhandled exception occurred at $"), r.describe())


class NormalRoad(unittest.TestCase):
    def test_the_example_dialogue_byte_for_byte(self):
        for from_file in (False, True):
            with self.subTest(stdin_from_file=from_file):
                r = run(b"1.5\r\n\r\n", stdin_from_file=from_file)
                self.assertEqual(r.stdout, b"q = Surface =  9.3319279872946925E-001\r\n", r.describe())
                self.assertEqual(r.stderr, b"")
                self.assertEqual(r.status, 0)

    def test_whole_result_lines(self):
        rows = [(b"0\r\n\r\n", LINE_0), (b"1\r\n\r\n", LINE_1), (b"-1\r\n\r\n", LINE_MINUS_1),
                (b"1.5\r\n\r\n", LINE_1_5)]
        for (stdin, expected), r in zip(rows, run_all([s for s, _ in rows])):
            with self.subTest(stdin=stdin):
                self.assertEqual(r.stdout, expected, r.describe())
                self.assertEqual(r.stderr, b"")
                self.assertEqual(r.status, 0)


# Inputs that end normally, with the stdout they give. A row's expectation is
# either a known result line or the output of a plain input denoting the same
# number (so the row checks the reading, whatever the value's text).
@dataclasses.dataclass(frozen=True)
class SameAs:
    plain_input: bytes


READING_ROWS = [
    # Blank lines, blanks and a tab before the number; junk after it.
    (b"\r\n \t \r\n-2.5e-1  junk\r\n\r\n", SameAs(b"-0.25\r\n")),
    (b"7 8\r\n\r\n", SameAs(b"7\r\n")),
    (b"+7\r\n", SameAs(b"7\r\n")),
    (b"007\r\n", SameAs(b"7\r\n")),
    (b".5\r\n", SameAs(b"0.5\r\n")),
    (b"5.\r\n", SameAs(b"5\r\n")),
    (b".\r\n", LINE_0),
    (b"-.\r\n", LINE_0),
    (b"e5\r\n", LINE_0),
    (b".e1\r\n", LINE_0),
    (b"E+\r\n", LINE_0),
    (b"1e+\r\n", LINE_1),
    (b"1e-\r\n", LINE_1),
    (b"1.0000000000000000000000000001\r\n", LINE_1),
    (b"0e99999999\r\n", LINE_0),
    (b"1e-400\r\n", LINE_0),
    (b"-1e-400\r\n", LINE_0),
    (b"2.4e-324\r\n", LINE_0),
    # Tokens at the 255-byte cut (values kept small so the walk stays short).
    (b"1." + b"0" * 253 + b"\r\n", LINE_1),                # 255 bytes
    (b"1." + b"0" * 253 + b"x\r\n", LINE_1),               # x is the 256th byte: discarded
    (b"1." + b"0" * 298 + b"\r\n", LINE_1),                # 300 bytes: 45 discarded
    (b"0" * 300 + b"1\r\n", LINE_0),                       # the 1 lies past the cut
    # NUL and other control bytes are blanks.
    (b"1\x002\r\n", LINE_1),
    (b"\x00\x01\x1f 1\r\n", LINE_1),
    # The end-of-input mark right after the number stops both line skips.
    (b"5\x1a", SameAs(b"5\r\n")),
    (b"1.5\x1a\r\n\r\n", LINE_1_5),
    # A lone CR ends the line; the closing pause takes "2" and LF.
    (b"1.5\r2\n", LINE_1_5),
    # The number as the last bytes, no line end.
    (b"1.5", LINE_1_5),
    (b"1.5\r\n", LINE_1_5),
    (b"1.5\n", LINE_1_5),
    # Only blanks and line ends: q = 0, no error.
    (b"  \r\n\t\r\n  ", LINE_0),
    # Blanks over many deliveries before the number.
    (b" " * 4000 + b"1\r\n", LINE_1),
    # Infinities reach fnorm unchanged: +inf ends where the density has
    # underflowed, like 40; -inf walks no longer than any huge negative q.
    (b"inf\r\n", SameAs(b"40\r\n")),
    (b"INF\r\n", SameAs(b"40\r\n")),
    (b"1e400\r\n", SameAs(b"40\r\n")),
    (b"1e99999999\r\n", SameAs(b"40\r\n")),
    (b"1.797693134862315808e308\r\n", SameAs(b"40\r\n")),
    (b"-Inf\r\n", SameAs(b"-1e400\r\n")),
    (b"-1e99999999\r\n", SameAs(b"-1e400\r\n")),
    (b"4.9e-324\r\n", LINE_0),
]

# Inputs that end with a failure report: nothing behind the prompt on
# standard output, non-zero status.
FAILING_ROWS = [
    b"1e\r\n", b"1,5\r\n", b"0x10\r\n", b"$10\r\n", b"1.5abc\r\n", b"--1\r\n", b"+-1\r\n",
    b"+\r\n", b"-\r\n", b"Infinity\r\n", b"", b"   \x1a", b"\x1a1\r\n", b" \r\n\x1a",
    b"\xc2\xa01.5\r\n", b"1.5\xc2\xa0\r\n", b"1." + b"0" * 252 + b"x\r\n",  # 254 bytes, then x
    b"nan\r\n", b"NaN\r\n", b"-nan\r\n",
]


class Reading(unittest.TestCase):
    def test_rows_that_end_normally(self):
        plain = sorted({e.plain_input for _, e in READING_ROWS if isinstance(e, SameAs)})
        plain_runs = dict(zip(plain, run_all(plain)))
        for (stdin, expected), r in zip(READING_ROWS, run_all([s for s, _ in READING_ROWS])):
            if isinstance(expected, SameAs):
                reference = plain_runs[expected.plain_input]
                self.assertEqual(reference.status, 0, reference.describe())
                expected = reference.stdout
            with self.subTest(stdin=stdin[:40]):
                self.assertTrue(expected.startswith(PROMPT + b"Surface = ") and len(expected) == 40)
                self.assertEqual(r.stdout, expected, r.describe())
                self.assertEqual(r.stderr, b"")
                self.assertEqual(r.status, 0)

    def test_rows_that_fail(self):
        for stdin, r in zip(FAILING_ROWS, run_all(FAILING_ROWS)):
            with self.subTest(stdin=stdin[:40]):
                self.assertEqual(r.stdout, PROMPT, r.describe())
                assert_failure_report(self, r)

    def test_a_file_gives_the_same_as_a_pipe(self):
        for stdin in (b"1.5\r2\n", b"5\x1a", b"1.5", b"1e\r\n", b""):
            with self.subTest(stdin=stdin):
                piped, filed = run(stdin), run(stdin, stdin_from_file=True)
                self.assertEqual((filed.stdout, filed.status), (piped.stdout, piped.status),
                                 filed.describe())


class FailingChannels(unittest.TestCase):
    """Read and write failures of the operating system reach the failure road."""

    def test_a_failed_write_ends_the_run(self):
        r = run(b"1.5\r\n\r\n", stdout_to="/dev/full")
        assert_failure_report(self, r)

    def test_a_failed_read_ends_the_run_after_the_prompt(self):
        # Reading a directory fails in the operating system, not with end of input.
        with tempfile.TemporaryDirectory() as directory:
            r = run(stdin_from=directory)
        self.assertEqual(r.stdout, PROMPT, r.describe())
        assert_failure_report(self, r)


class Timing(unittest.TestCase):
    """What the program writes before it reads, and when it waits."""

    def test_the_prompt_reaches_redirected_output_before_input_is_read(self):
        with harness.Interactive(EXE) as p:
            self.assertEqual(p.wait_for_output(PROMPT), PROMPT)
            time.sleep(0.2)
            self.assertTrue(p.running(), "the program waits for the number")
            self.assertEqual(p.output(), PROMPT, "nothing more before the number")
            p.send(b"1.5\r\n\r\n")
            r = p.finish()
        self.assertEqual(r.stdout, LINE_1_5)
        self.assertEqual(r.status, 0)

    def test_the_closing_pause_waits_for_a_second_line(self):
        with harness.Interactive(EXE) as p:
            p.wait_for_output(PROMPT)
            p.send(b"1.5\r\n")
            self.assertEqual(p.wait_for_output(LINE_1_5), LINE_1_5)
            time.sleep(0.3)
            self.assertTrue(p.running(), "the pause waits while the pipe stays open")
            p.send(b"\r\n")
            p.process.wait(timeout=harness.DEFAULT_TIMEOUT)
            self.assertEqual(p.process.returncode, 0, "the second line ends the pause")
            r = p.finish()
        self.assertEqual(r.stdout, LINE_1_5)

    def test_the_closing_pause_returns_at_end_of_input(self):
        with harness.Interactive(EXE) as p:
            p.wait_for_output(PROMPT)
            p.send(b"1.5\r\n")
            p.wait_for_output(LINE_1_5)
            p.close_input()
            r = p.finish()
        self.assertEqual((r.stdout, r.status), (LINE_1_5, 0))

    def test_a_cr_ending_a_delivery_waits_for_the_next_one(self):
        # The line skip after the number makes one more read to see whether
        # LF follows the CR; the LF then belongs to the number's line.
        with harness.Interactive(EXE) as p:
            p.wait_for_output(PROMPT)
            p.send(b"1.5\r")
            time.sleep(0.3)
            self.assertEqual(p.output(), PROMPT, "no result before the byte after the CR")
            p.send(b"\n")
            self.assertEqual(p.wait_for_output(LINE_1_5), LINE_1_5)
            time.sleep(0.2)
            self.assertTrue(p.running(), "the LF was the number's; the pause still waits")
            p.send(b"\r\n")
            r = p.finish()
        self.assertEqual((r.stdout, r.status), (LINE_1_5, 0))

    def test_blank_lines_before_the_number_bring_no_second_prompt(self):
        with harness.Interactive(EXE) as p:
            p.wait_for_output(PROMPT)
            p.send(b"\r\n")
            p.send(b"   \r\n")
            time.sleep(0.2)
            self.assertTrue(p.running())
            self.assertEqual(p.output(), PROMPT)
            p.send(b"1\r\n\r\n")
            r = p.finish()
        self.assertEqual((r.stdout, r.status), (LINE_1, 0))


# Bytes that can never make a number token: no digits, no point, no E and no
# letters of Inf or Nan. Every token is malformed, so a run ends with the
# q = 0 line (blanks only) or with a failure; it must never hang or crash.
NON_NUMBER_BYTES = bytes(b for b in range(256)
                         if not (chr(b).isdigit() or chr(b) in ".eEiInNfFaA"))


class AnyBytes(unittest.TestCase):
    def check_ends_cleanly(self, stdin: bytes, r: harness.Run):
        if r.status == 0:
            self.assertEqual(r.stdout, LINE_0, r.describe())
        else:
            self.assertEqual(r.stdout, PROMPT, r.describe())

    def test_random_bytes(self):
        rng = random.Random(20261222)
        inputs = []
        for _ in range(24):
            length = rng.choice([1, 2, 7, 255, 256, 257, 600, 5000])
            inputs.append(bytes(rng.choice(NON_NUMBER_BYTES) for _ in range(length)))
        inputs += [b"\x00" * 300, b"\x1a" * 10, bytes(range(128, 256)) * 3, b"\r" * 513,
                   b"\n" * 513, b" " * 4000, b"\x00\r\n\x1a\xff"]
        for stdin, r in zip(inputs, run_all(inputs)):
            with self.subTest(stdin=stdin[:24]):
                self.check_ends_cleanly(stdin, r)

    def test_a_megabyte_line_is_discarded(self):
        big = b"1.5 " + b"junk" * (1 << 18) + b"\r\n\r\n"
        for from_file in (False, True):
            with self.subTest(stdin_from_file=from_file):
                r = run(big, stdin_from_file=from_file)
                self.assertEqual((r.stdout, r.status), (LINE_1_5, 0), r.describe())

    def test_a_megabyte_token(self):
        r = run(b"x" * (1 << 20))
        self.assertEqual(r.stdout, PROMPT, r.describe())
        assert_failure_report(self, r)

    def test_nothing_at_all(self):
        for from_file in (False, True):
            with self.subTest(stdin_from_file=from_file):
                r = run(b"", stdin_from_file=from_file)
                self.assertEqual(r.stdout, PROMPT, r.describe())
                assert_failure_report(self, r)


if __name__ == "__main__":
    EXE = pathlib.Path(sys.argv[1])
    unittest.main(argv=[sys.argv[0], *sys.argv[2:]], verbosity=1)
