"""Writes the seed corpora of the console fuzz targets into corpus/<target>/:
tokens for text_to_real_fuzz, one per form of the number reading rules, and
delivery scripts for read_real_fuzz, the standard input of each dialogue case
delivered in the pieces that move the refills onto the interesting bytes.
The files are committed; run this again after changing the lists.

usage: write_seed_corpus.py"""

import hashlib
import os
import shutil

here = os.path.dirname(os.path.abspath(__file__))

TOKENS = [
    # plain decimals, signs, leading zeros, points
    "1.5", "-2.5e-1", "+7", ".5", "5.", "007", "0", "-0", "0.000123", "123456789",
    "  1.5", " -3",
    # zero denoted by a point or an exponent part alone
    ".", "-.", "e5", ".e1", "E+", "-e-", "+.E9",
    # exponent signs without digits, and an exponent part that is cut off
    "1e+", "1e-", "1e", "1E", ".5e",
    # malformed: separators, hexadecimal, letters, doubled signs, bytes above 127
    "1,5", "0x10", "$10", "1.5abc", "--1", "+-1", "+", "-", "", "1.2.3", "1e5e5",
    "1 5", "\xc2\xa01", "1\xc2\xa0", "1e+-5",
    # the words, in any case, and what is not one of them
    "inf", "INF", "-Inf", "+iNf", "nan", "NaN", "-nan", "+NAN", "Infinity", "in", "nana",
    # overflow, underflow, subnormals, the largest double and the step beyond it
    "1e400", "-1e400", "1e-400", "-1e-400", "4.9e-324", "2.4e-324", "2.4703282292062328e-324",
    "2.2250738585072011e-308", "2.2250738585072014e-308",
    "1.7976931348623157e308", "1.797693134862315808e308", "1.7976931348623158e308",
    # exponent accumulation and the clamps
    "1e99999999", "0e99999999", "1e-99999999", "1e999", "1e-999", "1e1000", "1e-1000",
    "0.0001e1003", "10000e-1004", "1e0000000000000000000000000001",
    # the 20th significant digit rounds the first 19
    "1.0000000000000000000000000001", "12345678901234567895", "12345678901234567885",
    "12345678901234567885000000001", "18446744073709551615", "99999999999999999999",
    "0.000000000000000000001234567890123456789012", "123456789012345678901234567890e-10",
    "9007199254740993", "9007199254740992.5", "4503599627370496.5", "1152921504606846977e3",
    # the longest tokens Read real hands over
    "1" * 255, "1" * 254 + "x", "0." + "0" * 250 + "15",
]

CR, LF, NUL, MARK = b"\r", b"\n", b"\0", b"\x1a"


def deliveries(*pieces):
    """A script of deliveries: each piece of bytes is one successful refill;
    an int is a failed refill with that operating-system error (109 is end
    of input); None is a refill that delivers nothing."""
    script = b""
    for piece in pieces:
        if piece is None:
            script += b"\x00"
        elif isinstance(piece, int):
            script += bytes([0xF0, piece])
        else:
            for start in range(0, len(piece), 0xEF):
                chunk = piece[start:start + 0xEF]
                script += bytes([len(chunk)]) + chunk
    return script


def at_every_cut(text):
    """The text delivered in two refills, cut at each position."""
    return [deliveries(text[:cut], text[cut:]) for cut in range(1, len(text))]


SCRIPTS = [
    deliveries(b"1.5" + CR + LF, CR + LF),
    deliveries(LF + b" \t" + CR + LF + b"-2.5e-1  junk" + CR + LF),
    deliveries(b"7 8" + CR + LF, CR + LF),
    deliveries(b"+7" + LF + b".5" + LF + b"5." + LF + b"007" + LF),
    deliveries(b".  -.  e5  .e1  E+  1e+  1e-" + LF),
    deliveries(b"1e" + LF), deliveries(b"1,5" + LF), deliveries(b"0x10 $10" + LF),
    deliveries(b"inf INF -Inf nan NaN -nan Infinity" + CR + LF),
    deliveries(b"1e400 -1e-400 4.9e-324 1.797693134862315808e308" + LF),
    deliveries(b"1" * 300 + CR + LF, CR + LF),
    deliveries(b"1" * 255 + b"x" + LF), deliveries(b"1" * 254 + b"x" + LF),
    deliveries(), deliveries(None), deliveries(None, b"2" + LF),
    deliveries(b"  " + CR + LF + b"\t" + LF), deliveries(b"  " + MARK),
    deliveries(b"5" + MARK + LF), deliveries(b"1.5" + CR + b"2" + LF),
    deliveries(b"1.5"), deliveries(b"1" + NUL + b"2"), deliveries(b"\xc2\xa0" + b"1" + LF),
    deliveries(b"1.5" + CR, LF + b"2" + LF), deliveries(b"1.5" + CR, b"2" + LF),
    deliveries(b"1.5" + CR, None), deliveries(b"1.5" + CR, MARK),
    deliveries(b"1.5" + CR + LF, 109), deliveries(b"1.", 5), deliveries(5),
    deliveries(109), deliveries(b"  ", 6, b"3" + LF), deliveries(b"12", 232),
    deliveries(b"-", None, b"1" + LF),
] + at_every_cut(b" -12.5e+3 x" + CR + LF + b"7" + LF)


def write(target, contents):
    folder = os.path.join(here, "corpus", target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for data in contents:
        if isinstance(data, str):
            data = data.encode("latin-1")
        name = hashlib.sha1(data).hexdigest()
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


write("text_to_real_fuzz", TOKENS)
write("read_real_fuzz", SCRIPTS)
