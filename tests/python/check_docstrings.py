#!/usr/bin/env python3
"""The docstrings as a user reads them: the examples of the package's, of
fnorm's and of the thread functions' docstrings, and those of the Linux and
Python page (docs/linux-and-python.md) and of the package's readme, run as doctests under the NumPy
found, fnorm's docstring has the numpydoc sections, and every value it
states for a special argument (fnorm(nan), fnorm(+-0), fnorm(+-inf), the
overflow bound) is the module's result, with the flag it says.

usage: check_docstrings.py   (normlib on PYTHONPATH)
"""
import doctest
import pathlib
import re
import sys
import warnings

import numpy as np

import normlib
from harness.tally import case, check, finish


@case("the docstrings' examples run as doctests")
def examples():
    parser = doctest.DocTestParser()
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    top = pathlib.Path(__file__).resolve().parents[2]

    def session_blocks(page: str) -> str:
        """A page's examples: its Python blocks written as a session."""
        text = (top / page).read_text()
        return "\n".join(re.findall(r"^```python\n(>>> .*?)^```$", text, re.M | re.S))

    for name, text in (("docs/linux-and-python.md", session_blocks("docs/linux-and-python.md")),
                       ("python/README.md", session_blocks("python/README.md")),
                       ("normlib", normlib.__doc__), ("fnorm", normlib.fnorm.__doc__),
                       ("set_num_threads", normlib.set_num_threads.__doc__),
                       ("get_num_threads", normlib.get_num_threads.__doc__)):
        test = parser.get_doctest(text or "", {}, name, None, 0)
        before = runner.failures
        runner.run(test, out=sys.stdout.write)
        if name != "set_num_threads" and name != "get_num_threads":
            check(len(test.examples) >= (1 if name.endswith(".md") else 3), f"{name} has examples",
                  f"{len(test.examples)} examples")
        check(runner.failures == before, f"{name}: every example gives what it shows "
              f"(NumPy {np.__version__})")


@case("fnorm's docstring: the numpydoc sections")
def sections():
    doc = normlib.fnorm.__doc__ or ""
    for section in ("Parameters", "Returns", "Notes", "See Also", "Examples"):
        check(re.search(rf"^{section}\n-{{{len(section)}}}$", doc, re.M),
              f"a {section} section")
    check(re.search(r"^x : array_like$", doc, re.M), "the parameter is NumPy's name, x")
    check("Cost per element" in doc and "ms" in doc, "the cost per element in the Notes")


@case("every value fnorm's docstring states is the module's result, with its flag")
def stated_values():
    doc = " ".join((normlib.fnorm.__doc__ or "").split())
    stated = re.findall(r"fnorm\((\+-0|nan|inf|-inf)\) is ([0-9.]+(?:e-?\d+)?)", doc)
    check({argument for argument, _ in stated} == {"+-0", "nan", "inf", "-inf"},
          "it states fnorm(+-0), fnorm(nan), fnorm(inf) and fnorm(-inf)", str(stated))
    for argument, value in stated:
        for q in ((0.0, -0.0) if argument == "+-0" else (float(argument),)):
            with np.errstate(all="ignore"):
                result = normlib.fnorm(q)
            check(result == float(value) and np.float64(result).tobytes() ==
                  np.float64(value).tobytes(), f"fnorm({q}) is {value}", repr(result))

    def flags_of(q):
        raised = []
        for flag in ("invalid", "over", "under"):
            with np.errstate(all="ignore", **{flag: "raise"}):
                try:
                    normlib.fnorm(q)
                except FloatingPointError:
                    raised.append(flag)
        return raised

    said = {"nan": "invalid", "-inf": "under"}
    for argument, flag in said.items():
        check(re.search(rf"fnorm\({argument}\) is [0-9.e-]+ and raises "
                        rf"{'invalid' if flag == 'invalid' else 'underflow'}", doc),
              f"it says fnorm({argument}) raises {flag}")
        check(flags_of(float(argument)) == [flag], f"fnorm({argument}) raises {flag} alone",
              str(flags_of(float(argument))))
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        normlib.fnorm(np.nan)
    message = "invalid value encountered in fnorm"
    check(f"'{message}'" in doc and [str(w.message) for w in caught] == [message],
          f"NaN warns '{message}' as it says")
    bound = re.search(r"x <= (-[0-9.]+e\d+) raises overflow", doc)
    check(bound is not None, "it states the overflow bound")
    if bound:
        edge = float(bound.group(1))
        check("over" in flags_of(edge) and "over" not in flags_of(np.nextafter(edge, 0.0)),
              f"x = {bound.group(1)} raises overflow, the next number up does not",
              f"{flags_of(edge)} {flags_of(np.nextafter(edge, 0.0))}")


finish()
