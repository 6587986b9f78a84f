#!/usr/bin/python3
"""The performance page's figures from given rows: a certified path's row
is set against the exact path it stands in for (the median over the runs of
each run's ratio, with the range), a path without such a partner gets none,
fnorm(-9.5) is given in ms and the calls below it against it, and the
counting build's table keeps every path and q.

Usage: check_performance_page.py
"""

from harness import tally
import performance

RUNS = [
    # (ns per step of avx512, of avx512_certified, of fnorm; fnorm(-9.5) in ns)
    (1.0, 0.5, 0.5, 400000.0),
    (2.0, 1.2, 1.2, 500000.0),
    (1.0, 0.7, 0.7, 450000.0),
]


def run_text(avx512, certified, fnorm, first):
    rows = [f"row table=ratio name=plain q=-5 ns=1 spread=0 steps=1 ns_per_step={10 * avx512}",
            f"row table=ratio name=avx512 q=-5 ns=1 spread=0 steps=1 ns_per_step={avx512} "
            "path=avx512 to_add=1",
            f"row table=ratio name=avx512_certified q=-5 ns=1 spread=0 steps=1 "
            f"ns_per_step={certified} path=avx512_certified to_add=0.5",
            f"row table=ratio name=fnorm q=-5 ns=1 spread=0 steps=1 ns_per_step={fnorm}",
            f"row table=deep name=-9.5 q=-9.5 ns={first} spread=1 path=fnorm to_yardstick=1",
            f"row table=deep name=-20 q=-20 ns={first} spread=1 path=fnorm to_yardstick=1.04"]
    return "some table\n" + "\n".join(rows) + "\n"


SHARES = """path q steps certified failing grp exact stp exact/grp
                                         % steps
avx512_certified  -9.5  950001  97.82  1.81  0.229  4.07  1.08  1.91  0  1024  1
avx2_certified         (not run by this CPU or system)
"""


def main():
    texts = [run_text(*run) for run in RUNS]
    tables = [performance.per_step(text) for text in texts]
    deep = [performance.deep_rows(text) for text in texts]

    @tally.case("a certified row against its exact path, median and range of the runs")
    def _():
        # Ratios 0.5, 0.6 and 0.7.
        cell = performance.summary(tables, (-5.0, "avx512_certified"), "exact")
        assert cell == "0.60 (0.50–0.70)", cell
        for row in ("avx512", "fnorm"):
            cell = performance.summary(tables, (-5.0, row), "exact")
            assert cell == "-", (row, cell)

    @tally.case("the ratio table has the exact-path column for the certified row only")
    def _():
        lines = performance.ratio_table(tables, tables)
        assert "row ÷ exact path" in lines[0], lines[0]
        certified = [line for line in lines if "| avx512_certified |" in line]
        assert len(certified) == 2, lines
        assert all("0.60 (0.50–0.70)" in line for line in certified), lines

    @tally.case("fnorm(-9.5) in ms and the calls below it against it")
    def _():
        lines = performance.deep_table(deep, deep)
        assert lines[0].startswith("| | path | ms at -9.5 | -20 ÷ -9.5 |"), lines[0]
        assert lines[2:] == ["| native | fnorm | 0.450 (0.400–0.500) | 1.04 (1.04–1.04) |",
                             "| Wine | fnorm | 0.450 (0.400–0.500) | 1.04 (1.04–1.04) |"], lines

    @tally.case("the counting build's table keeps every path")
    def _():
        lines = performance.shares_table(SHARES)
        assert ("| avx512_certified | -9.5 | 950001 | 97.82 | 1.81 | 0.229 | 4.07 | 1.08 | 1.91 | 0 "
                "| 1024 | 1 |") in lines, lines
        assert any(line.startswith("| avx2_certified | not run") for line in lines), lines

    tally.finish()


if __name__ == "__main__":
    main()
