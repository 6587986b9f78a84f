#!/usr/bin/python3
"""Measures fnorm and its walk paths and writes docs/performance.md and
docs/performance.png.

Runs both benchmarks RUNS times (default 3) in their full form, the table
per step against the plain walk, the add chain and the densities alone
(scripts/bench-native.sh, scripts/bench-wine.sh), and once with --curve, the
cost of one call for q from -40 to 40, and reads the rows both print in one
form (bench_rows.py); the lane paths are those the rows name, the core's
list on this CPU. The page's ratios are the medians of the runs' within-run
ratios, with their range; the plot is the curve run.
The outputs are kept in build/performance/, and --reuse remakes the page and
plot from those files without measuring again.

Usage: scripts/performance.py [--runs RUNS] [--reuse]
"""

import datetime
import json
import os
import platform
import re
import statistics
import subprocess
import sys

import debian_python
import bench_rows

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(TOP, "build", "performance")
DOCS = os.path.join(TOP, "docs")

os.environ.setdefault("MPLCONFIGDIR", os.path.join(TOP, "build", "matplotlib"))
(matplotlib,) = debian_python.import_from_debian("matplotlib", packages="python3-matplotlib")
matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

NATIVE = os.path.join(TOP, "scripts", "bench-native.sh")
SHARES = os.path.join(TOP, "build", "native", "bench", "certified_shares")
WINE = os.path.join(TOP, "scripts", "bench-wine.sh")
ACCOUNT = os.path.join(TOP, "scripts", "cycle_account.py")
RATIO_ARGUMENTS = [-9.5, -5.0, -2.0, 1.0, 5.0]
RUNS = 3


def run_to(name, command):
    print("running", " ".join(os.path.relpath(c, TOP) if c.startswith(TOP) else c
                              for c in command), flush=True)
    result = subprocess.run(command, cwd=TOP, check=True, capture_output=True, text=True)
    with open(os.path.join(OUT, name), "w", encoding="utf-8") as out:
        out.write(result.stdout)


def measure(runs):
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        os.remove(os.path.join(OUT, old))
    run_to("native-curve.txt", [NATIVE, "--curve", "--benchmark_repetitions=3",
                                "--benchmark_min_time=0.05"])
    run_to("wine-curve.txt", [WINE, "--curve"])
    # The certified share of steps is counted, not timed: one run of the
    # counting build (built by bench-native.sh's configure) is exact.
    subprocess.run(["cmake", "--build", "--preset", "native", "--target", "certified_shares"],
                   cwd=TOP, check=True, capture_output=True)
    run_to("certified-shares.txt", [SHARES])
    # The runs of the two programs alternate, so that both see the same hours.
    for i in range(1, runs + 1):
        run_to(f"native-{i}.txt", [NATIVE])
        run_to(f"wine-{i}.txt", [WINE])
    # The certified paths' cycle account: llvm-mca's figures for their group
    # loops and where a call's time goes on this CPU.
    run_to("cycle-account.log", [sys.executable, ACCOUNT, os.path.join(OUT, "cycle-account.json")])


def read(name):
    with open(os.path.join(OUT, name), encoding="utf-8") as f:
        return f.read()


def runs_of(prefix):
    names = sorted(n for n in os.listdir(OUT) if re.match(prefix + r"-\d+\.txt$", n))
    return [read(n) for n in names]


def curve(text):
    """{row: [(q, ns per call, spread %)]} from the rows of the curve."""
    points = {}
    for row in bench_rows.table_rows(text, "curve"):
        points.setdefault(row["name"], []).append((row["q"], row["ns"], row["spread"]))
    return points


def per_step(text):
    """{(q, name): row} of the table per step."""
    return {(row["q"], row["name"]): row for row in bench_rows.table_rows(text, "ratio")}


def deep_rows(text):
    """{(path, name): row} of the table of the walks started late."""
    return {(row["path"], row["name"]): row for row in bench_rows.table_rows(text, "deep")}


def lane_paths(tables):
    """The lane paths of the runs' tables per step, in the benchmarks' order."""
    return bench_rows.lane_paths(row for table in tables for row in table.values())


STYLE = {
    "plain": dict(color="0.45", linestyle="--", label="plain walk (two exponentials a step)"),
    "add-chain": dict(color="0.2", linestyle=":", label="add chain × steps"),
    "sse2": dict(color="tab:blue", label="SSE2 walk"),
    "avx2": dict(color="tab:orange", label="AVX2 walk"),
    "avx512": dict(color="tab:green", label="AVX-512 walk"),
    "fnorm": dict(color="tab:red", linewidth=2.2, alpha=0.6, label="fnorm"),
}
# Paths without a style of their own above.
OTHER_COLORS = ["tab:purple", "tab:brown", "tab:pink", "tab:olive", "tab:cyan"]


def styles(native, wine):
    """The style of every row of the curves: those above, then one for each
    further path, in the benchmarks' order."""
    chosen = dict(STYLE)
    others = iter(OTHER_COLORS)
    for rows_of_curve in (native, wine):
        for name in rows_of_curve:
            if name not in chosen:
                chosen[name] = dict(color=next(others), label=f"{name} walk")
    # fnorm last, drawn over the paths.
    chosen["fnorm"] = chosen.pop("fnorm")
    return chosen


def plot(native, wine, path):
    """Top: µs per call against q. Bottom: per call against the add chain
    of the same q for the lane paths, up to q = 5 (from about 7.17 on the
    lane walks stop early, so there the ratio says nothing about a step)."""
    fig, axes = plt.subplots(2, 2, figsize=(12, 8.5), sharex=True, sharey="row",
                             gridspec_kw={"height_ratios": [3, 2]})
    for column, (title, rows) in enumerate([("native", native),
                                            ("Normlib.dll under Wine", wine)]):
        chain = {q: ns for q, ns, _ in rows.get("add-chain", [])}
        for row, style in styles(native, wine).items():
            points = sorted(rows.get(row, []))
            if not points:
                continue
            axes[0][column].plot([p[0] for p in points], [p[1] / 1e3 for p in points],
                                 marker=".", **style)
            if row not in ("add-chain", "fnorm", "plain"):
                relative = [(q, ns / chain[q]) for q, ns, _ in points if q in chain and q <= 5]
                axes[1][column].plot([p[0] for p in relative], [p[1] for p in relative],
                                     marker=".", **style)
        axes[0][column].set_yscale("log")
        axes[0][column].set_title(title)
        axes[1][column].set_ylim(bottom=0)
        axes[1][column].set_xlabel("q")
        axes[1][column].axhline(1.0, color="0.2", linestyle=":")
        for ax in (axes[0][column], axes[1][column]):
            ax.grid(True, which="both", alpha=0.3)
    axes[0][0].set_ylabel("µs per call (best of the repetitions)")
    axes[1][0].set_ylabel("÷ add chain of the same q")
    axes[0][0].legend(fontsize=8, loc="lower left")
    fig.suptitle("Cost of one call against q; the path rows walk from 0 without the checkpoints")
    fig.tight_layout()
    fig.savefig(path, dpi=80, metadata={"Software": None})


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo", encoding="utf-8") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break

    def version(command):
        try:
            out = subprocess.run(command, capture_output=True, text=True, check=True).stdout
            return out.splitlines()[0].strip()
        except (OSError, subprocess.CalledProcessError):
            return "not found"

    return [
        ("CPU", f"{model}, {os.cpu_count()} logical processors, shared with other builds"),
        ("system", f"{platform.system()} {platform.release()}"),
        ("native compiler", version(["g++", "--version"])),
        ("cross compiler", version(["x86_64-w64-mingw32-g++-posix", "--version"])),
        ("Wine", version(["wine", "--version"])),
    ]


# The columns of the ratio table after ns/step: the field of a row that
# gives each figure, its heading and its digits. "plain" and "exact" are
# computed: the plain walk's ns per step over the row's, and a certified
# path's ns per step over that of the exact path it stands in for; a further
# figure that both benchmarks print as a field is one more entry.
CERTIFIED_SUFFIX = "_certified"
FIGURES = {
    "spread": ("spread %", 1),
    "plain": ("plain ÷ row", 1),
    "exact": ("row ÷ exact path", 2),
    "to_add": ("row ÷ add chain", 2),
    "to_dens": ("row ÷ its densities", 2),
}


def median_range(values, digits):
    """Median (range) of some figures, "-" if there are none."""
    if not values:
        return "-"
    values = sorted(values)
    median = f"{statistics.median(values):.{digits}f}"
    if len(values) == 1:
        return median
    return f"{median} ({values[0]:.{digits}f}–{values[-1]:.{digits}f})"


def summary(tables, key, figure):
    """Median (range) over the runs of one figure of one row."""
    values = []
    for table in tables:
        entry = table.get(key)
        if entry is None:
            continue
        if figure == "plain":
            plain = table.get((key[0], "plain"))
            if plain is None:
                continue
            values.append(plain["ns_per_step"] / entry["ns_per_step"])
        elif figure == "exact":
            if not key[1].endswith(CERTIFIED_SUFFIX):
                continue
            exact = table.get((key[0], key[1][: -len(CERTIFIED_SUFFIX)]))
            if exact is None:
                continue
            values.append(entry["ns_per_step"] / exact["ns_per_step"])
        elif figure in entry:
            values.append(entry[figure])
    return median_range(values, FIGURES[figure][1])


def ratio_table(native, wine):
    lines = ["| q | | row | ns/step | "
             + " | ".join(heading for heading, _ in FIGURES.values()) + " |",
             "|---:|---|---|---:|" + "---:|" * len(FIGURES)]
    for where, tables in (("native", native), ("Wine", wine)):
        for q in RATIO_ARGUMENTS:
            for row in lane_paths(tables) + ["fnorm"]:
                key = (q, row)
                if all(key not in t for t in tables):
                    continue
                ns = statistics.median(t[key]["ns_per_step"] for t in tables if key in t)
                lines.append(f"| {q:g} | {where} | {row} | {ns:.3f} | "
                             + " | ".join(summary(tables, key, figure) for figure in FIGURES)
                             + " |")
    return lines


def density_table(native, wine):
    paths = lane_paths(native + wine)
    lines = ["| q | | " + " | ".join(f"densities {p} ÷ add chain" for p in paths) + " |",
             "|---:|---|" + "---:|" * len(paths)]
    for where, tables in (("native", native), ("Wine", wine)):
        for q in RATIO_ARGUMENTS:
            cells = [summary(tables, (q, f"dens-{p}"), "to_add") for p in paths]
            lines.append(f"| {q:g} | {where} | " + " | ".join(cells) + " |")
    return lines


def deep_table(native, wine):
    """Per path, fnorm(-9.5) in ms and each call below -9.5 against it."""
    names = []
    for tables in (native, wine):
        for table in tables:
            for _, name in table:
                if name not in names:
                    names.append(name)
    first, below = names[0], names[1:]
    lines = [f"| | path | ms at {first} | " + " | ".join(f"{n} ÷ {first}" for n in below) + " |",
             "|---|---|---:|" + "---:|" * len(below)]
    for where, tables in (("native", native), ("Wine", wine)):
        paths = []
        for table in tables:
            for path, _ in table:
                if path not in paths:
                    paths.append(path)
        for path in paths:
            rows = [[t[(path, n)] for t in tables if (path, n) in t] for n in names]
            cells = [median_range([r["ns"] / 1e6 for r in rows[0]], 3)]
            cells += [median_range([r["to_yardstick"] for r in rs], 2) for rs in rows[1:]]
            lines.append(f"| {where} | {path} | " + " | ".join(cells) + " |")
    return lines


def shares_table(text):
    """The counting build's table: per certified path and q, what its steps did."""
    headings = ["path", "q", "steps", "certified % steps", "failing % groups",
                "exact % steps", "exact steps a failing group", "tie % blocks",
                "binade crossing % blocks", "early blocks", "exact start steps", "hand-overs"]
    lines = ["| " + " | ".join(headings) + " |", "|---|" + "---:|" * (len(headings) - 1)]
    for line in text.splitlines()[2:]:
        fields = line.split()
        if len(fields) == len(headings):
            lines.append("| " + " | ".join(fields) + " |")
        elif fields:
            lines.append(f"| {fields[0]} | not run on this machine |" + " |" * (len(headings) - 2))
    return lines


def bounds(native, wine):
    """Per lane path at q = -5: densities ÷ add chain and walk ÷ densities."""
    parts = []
    for path in lane_paths(native + wine):
        cells = []
        for tables in (native, wine):
            dens = summary(tables, (-5.0, f"dens-{path}"), "to_add").split(" ")[0]
            walk = summary(tables, (-5.0, path), "to_dens").split(" ")[0]
            cells.append((dens, walk))
        parts.append(f"{path} densities {cells[0][0]} / {cells[1][0]} add-chain steps a step, "
                     f"its walk {cells[0][1]} / {cells[1][1]} times its densities")
    return "; ".join(parts)


def least(tables, q, row):
    """The smallest ratio to the add chain of a row over the runs."""
    values = [t[(q, row)]["to_add"] for t in tables if "to_add" in t.get((q, row), {})]
    return f"{min(values):.2f}" if values else "-"


def fewer_runs(native, wine):
    """What the page says when fewer than the usual runs fit in the time."""
    if min(len(native), len(wine)) >= RUNS:
        return ""
    return (f" (fewer than the {RUNS} runs asked for: a full run took several minutes on the "
            "shared machine, and only these fit in the time there was)")


# The latency of one dependent binary64 addition, the add chain's step, in
# cycles, for the CPU families this page may be made on (AMD's optimization
# guides: family 19h, Zen 3 and Zen 4, 3 cycles; family 1Ah, Zen 5, 2).
ADD_LATENCY = {("AuthenticAMD", 25): (3, "AMD Zen 3/Zen 4"), ("AuthenticAMD", 26): (2, "AMD Zen 5")}


def this_cpu():
    """(vendor, family) of this CPU from /proc/cpuinfo."""
    vendor, family = "", 0
    with open("/proc/cpuinfo", encoding="utf-8") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key.strip() == "vendor_id":
                vendor = value.strip()
            elif key.strip() == "cpu family":
                family = int(value)
                break
    return vendor, family


def medians(tables, q, row, figure="to_add"):
    values = [t[(q, row)][figure] for t in tables if figure in t.get((q, row), {})]
    return statistics.median(values) if values else None


def account_tables(account, native, wine):
    """The certified paths' cycle account: llvm-mca's group loops, the loop's
    instructions, and where a call's time goes on this CPU."""
    latency, cpu_name = ADD_LATENCY.get(this_cpu(), (None, "this CPU"))
    lines = ["| path | CPU | addition, cycles | group loop, cycles a group "
             "| issue bound, cycles a group | loop, cycles a step | loop ÷ add chain |",
             "|---|---|---:|---:|---:|---:|---:|"]
    for path, entry in account["paths"].items():
        steps = entry["steps_a_group"]
        replay = entry.get("replayed")
        if replay and latency:
            cycles = replay * latency
            lines.append(f"| {path} | this machine, {cpu_name}: the loop replayed | {latency} | "
                         f"{cycles:.1f} | - | {cycles / steps:.2f} | {replay / steps:.2f} |")
        for cpu, figures in entry["cpus"].items():
            add = figures["add_latency"]
            lines.append(f"| {path} | {cpu} | {add:.0f} | {figures['cycles']:.1f} | "
                         f"{figures['throughput']:.1f} | {figures['cycles'] / steps:.2f} | "
                         f"{figures['cycles'] / steps / add:.2f} |")
    kinds = list(next(iter(account["paths"].values()))["instructions"])
    lines += ["", "The group loop's instructions by kind (one group):", "",
              "| path | steps | " + " | ".join(kinds) + " |",
              "|---|---:|" + "---:|" * len(kinds)]
    for path, entry in account["paths"].items():
        lines.append(f"| {path} | {entry['steps_a_group']} | "
                     + " | ".join(str(entry["instructions"][k]) for k in kinds) + " |")
    parts = ["group loop", "anchors", "failing lanes", "rest of the kernel",
             "exact lane walk", "other"]
    lines += ["", f"Where a call of fnorm(−9.5) goes on this machine ({cpu_name}): perf's "
              "cpu-clock samples of walk_bench's fnorm row on the path, the benchmark's own "
              "set-up left out, as shares of the call's samples, and as cycles a step: the "
              "share times the call's cycles a step (its median ratio to the add chain at "
              f"q = −9.5 over the native runs, times the addition's {latency} cycles). The "
              "anchors are their chains' products and values in lanes and the runs' "
              "exponentials, inlined into the kernel and told apart by its line "
              "information; the failing lanes are the exact steps of the groups that fail "
              "the test, out of line; the rest of the kernel is the block set-up and "
              "bookkeeping; the exact lane walk takes the "
              "exact start, the rest of a block after a tie or a crossing of the sum's "
              "binade, the ends of runs and the stretch near 0." if latency else
              "", "", "| path | cycles a step (all) | " + " | ".join(parts) + " |",
              "|---|---:|" + "---:|" * len(parts)]
    for path, entry in account["paths"].items():
        profile = entry.get("profile")
        ratio = medians(native, -9.5, path)
        if not profile or ratio is None or latency is None:
            lines.append(f"| {path} | not measured here |" + " |" * len(parts))
            continue
        shares = [profile[part] for part in parts]
        total = ratio * latency
        lines.append(f"| {path} | {total:.2f} | "
                     + " | ".join(f"{s:.1f} % ({total * s / 100:.2f})" for s in shares) + " |")
    return lines


def account_section(native, wine):
    name = os.path.join(OUT, "cycle-account.json")
    if not os.path.exists(name):
        return ["(No cycle account: `scripts/cycle_account.py` was not run.)"]
    with open(name, encoding="utf-8") as f:
        account = json.load(f)
    latency, cpu_name = ADD_LATENCY.get(this_cpu(), (None, "this CPU"))
    text = [
        "Each certified path's group loop (32 steps) is taken from the assembly GCC makes of "
        "its kernel file with the native build's compile command (`scripts/cycle_account.py`: "
        "the smallest loop that holds a group's roundings to integers and its "
        "approximation's fused multiply-adds), and `llvm-mca` (Debian's LLVM 14) gives its "
        "cycles a group on the CPU models that run the path, with each model's latency of a "
        "dependent addition, the add chain's step there: the loop alone against the add "
        "chain, without the rest of the call. LLVM 14 has no model of Zen 4 or Zen 5 (its "
        "nearest AMD model, znver3, has no AVX-512), and its sapphirerapids model gives the "
        "icelake-server figures; the AVX-512 path's Zen figure is this machine's, measured. "
        "The znver3 model takes a 256-bit fused multiply-add as two cycles of its two "
        "multiply pipes, so its AVX2 figures are an upper bound for Zen 3. On this machine "
        "the loop's instructions are also replayed alone, without its branches and integer "
        "bookkeeping, timed against the add chain.",
        "",
    ]
    text += account_tables(account, native, wine)
    if latency:
        cells = []
        for path in account["paths"]:
            for where, tables in (("native", native), ("Wine", wine)):
                figures = [medians(tables, q, path) for q in (-9.5, -5.0, -2.0)]
                if all(f is not None for f in figures):
                    cells.append(f"{path} {where} " + " / ".join(
                        f"{f * latency:.2f}" for f in figures))
        text += ["", f"Cycles a step on this machine ({cpu_name}, the runs' medians at q = "
                 f"−9.5 / −5 / −2, the add chain's ratio times {latency}): "
                 + "; ".join(cells) + "."]
    return text


def page(native, wine, native_deep, wine_deep, shares):
    today = datetime.date.today().isoformat()
    text = [
        "# Performance of fnorm",
        "",
        "![Cost of one call against q](performance.png)",
        "",
        "The cost of one call against q from −40 to 40, natively (left) and through "
        "`Normlib.dll` under Wine (right), for each walk path this machine runs, walking from 0 "
        "without the checkpoints, and for fnorm itself, which takes the fastest path and for "
        "q > 0 resumes from the last checkpoint (at most 1 024 steps, hence its flat line). "
        "Reference lines: the plain walk (two exponentials a step, -O2 in the same program) and "
        "a chain of as many dependent binary64 additions as the walk has steps, the cost of "
        "adding the trapezoids one by one. Each point is the best of the repetitions of one "
        "run (natively 3 of Google Benchmark's, under Wine 3 alternating rounds of at least "
        "0.03 s). For q < 0 a call walks about |q|·10<sup>5</sup> steps, but below −9.5 "
        "the lane paths start late, at −9.5, with two sums "
        "([design.md](design.md#the-late-start-deep-in-the-left-tail)), "
        "so their lines stay flat there. For q > 0 the path rows settle at about 7.17, where no later trapezoid "
        "can change the sum. Bottom: each lane path's call against the add chain of the same q, "
        "up to q = 5 (the plain walk costs 12 to 40 times the add chain).",
        "",
        "## Per step: ratios within each run",
        "",
        f"Each figure is a ratio of two rows of the same run (best of its repetitions; spread: "
        f"slowest repetition over the fastest), the median over {len(native)} runs natively "
        f"and {len(wine)} under Wine, and in brackets its range over those runs"
        f"{fewer_runs(native, wine)}. For q > 0, fnorm's row counts the steps from the "
        "last checkpoint and is set against the add chain and densities of that stretch; the "
        "path rows walk from 0.",
        "",
    ]
    text += ratio_table(native, wine)
    text += [
        "",
        "The densities alone (the lane walk's runs, groups and pipeline of its density code, "
        "one exponential a step, no trapezoids and no sum):",
        "",
    ]
    text += density_table(native, wine)
    text += [
        "",
        "## The certified paths",
        "",
        "`avx512_certified` and `avx2_certified` walk the negative abscissae from −9.5 on "
        "without the serial chain of additions: a block of 256 steps adds whole ulps of the sum "
        "in any order, and most groups of steps take an approximation of the densities "
        "whose rounding to those ulps is certain (docs/certified-steps.md). Their rows above "
        "carry the ratio to the exact path they stand in for (\"row ÷ exact path\"). The share "
        "of their steps that take the certified route, from one run of the counting build "
        "(`build/native/bench/certified_shares`; counted, so the same on every run):",
        "",
    ]
    text += shares_table(shares)
    text += [
        "",
        "## Deep in the left tail",
        "",
        "Below −9.5 a call starts late, at −9.5, with two sums; each figure is a call's time "
        "against fnorm(−9.5) on the same path in the same run (medians over the runs, their "
        "range in brackets; under Wine the `fnorm` row is the call through `Normlib.dll`):",
        "",
    ]
    text += deep_table(native_deep, wine_deep)
    text += ["", "## The cycle account of the certified paths", ""]
    text += account_section(native, wine)
    text += [
        "",
        "## What bounds each path",
        "",
        f"At q = −5 (medians over the runs, native / under Wine): {bounds(native, wine)}.",
        "",
        "- **SSE2** (two lanes, 16 steps a group): the densities, several add-chain steps a "
        "step alone; every one of its 16 additions finds an operation of the density code "
        "to follow, and what the walk adds is the trapezoids and the run bookkeeping.",
        "- **AVX2** (four lanes, 24 steps a group): still the densities, about one and a half "
        "add-chain steps a step alone; the walk adds the trapezoids, the additions woven "
        "between the exponential's operations (16 of 24 placed, 8 after them, unrolled) and "
        "the run bookkeeping.",
        "- **AVX-512** (eight lanes, 32 steps a group): the densities alone cost less than the "
        "add chain, so the serial sum, one dependent addition a step in walk order (2 cycles "
        "each on this CPU), is the bound, and what the walk costs above it is instruction "
        "count and memory traffic. Its steady-state loop for a run that needs none of the "
        "exponential's selections, read off the disassembly, is 264 instructions a group of "
        "32 steps, 8.3 a step: the density code and the trapezoids (about 4.4 vector "
        "operations a step), the 32 additions (16 woven, 16 after the density code, "
        "unrolled), 17 constants broadcast from memory, and 88 operands in the frame, "
        "where the pipeline keeps its state (three groups of reduced arguments, 6 KB, more "
        "than the 32 vector registers hold). In the least disturbed of the runs the walk "
        f"costs {least(native, -5.0, 'avx512')} (native) and {least(wine, -5.0, 'avx512')} "
        "(Wine) add-chain steps a step at q = −5. The vector code suffers more than the "
        "add chain when other work shares the cores, so the ratios rise with the "
        "load (see the ranges).",
        "- **avx512_certified, avx2_certified**: no serial sum; a certified group costs its "
        "approximation of the densities and a sum of whole ulps in the lanes; in a group that "
        "is not certified only the lanes that fail the test take the exact densities (4 steps "
        "of 32 on avx512_certified, 8 on avx2_certified, for the one step that typically "
        "fails), and a block that meets a tie or a change of the sum's binade is taken again "
        "(the shares above).",
        "- **fnorm** for q < 0 is the fastest path's walk; for q > 0 it walks at most one "
        "checkpoint interval after a binary search, so per call it costs a few µs at most.",
        "",
        "Every path gives the plain walk's bits (`ctest -R WalkPath`, "
        "`core_windows_check`). When the walk changes, running the script again "
        "remakes this page and its plot.",
        "",
        "## The cost of a call, as the library's header stated it",
        "",
        "`normlib.h` states what a call does (a table look-up and at most 1 024 steps for q >"
        " 0, at most 100 000 steps per unit of |q| from −9.5 to 0, the late start below −9.5,"
        " and the slower plain walk under any other control state); the measured costs that "
        "it used to give, with their history, are these: for q < 0 a step cost about 0.7 "
        "dependent binary64 additions on CPUs with AVX-512 (F and DQ) and 1.1 to 1.8 with "
        "AVX2 and FMA (fnorm(−9.5) at 0.55 to 0.6 of its cost before the certified steps); "
        "for q > 0, or with AVX2 alone, 1.7 to 3.8; with SSE2 alone 4 to 7.7 (the benchmarks "
        "give fnorm's steps in such additions; the upper ends are runs on a loaded machine). "
        "The tables above are this page's current figures.",
        "",
        "## Machine",
        "",
    ]
    text += [f"- {name}: {value}" for name, value in machine()] + [
        f"- measured {today}; the machine is shared, so only ratios within one run mean "
        "anything (its speed drifts by up to 2× within an hour)", "",
        "Made by `scripts/performance.py` from the outputs of `scripts/bench-native.sh` and "
        "`scripts/bench-wine.sh`, run alternately, and of one run of each with `--curve` for "
        "the plot, kept in `build/performance/`; `scripts/performance.py --reuse` remakes "
        "the page from them.", ""]
    return "\n".join(text)


def main():
    arguments = sys.argv[1:]
    runs = RUNS
    if "--runs" in arguments:
        runs = int(arguments[arguments.index("--runs") + 1])
    if "--reuse" not in arguments:
        measure(runs)
    native = [per_step(text) for text in runs_of("native")]
    wine = [per_step(text) for text in runs_of("wine")]
    native_deep = [deep_rows(text) for text in runs_of("native")]
    wine_deep = [deep_rows(text) for text in runs_of("wine")]
    os.makedirs(DOCS, exist_ok=True)
    plot(curve(read("native-curve.txt")), curve(read("wine-curve.txt")),
         os.path.join(DOCS, "performance.png"))
    with open(os.path.join(DOCS, "performance.md"), "w", encoding="utf-8") as out:
        out.write(page(native, wine, native_deep, wine_deep, read("certified-shares.txt")))
    print("wrote docs/performance.md and docs/performance.png")


if __name__ == "__main__":
    main()
