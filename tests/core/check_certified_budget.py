#!/usr/bin/env python3
"""Reruns the machine-checked error budget of the certified steps
(core/certified/certified_proofs: Sollya and Gappa) on the constants the code holds,
and checks every bound the scripts prove against the bound the code uses.

The constants come from the program certified_budget_constants, which prints
the header's values ("role = hex float"), so nothing is retyped here. The
scripts are templates: %role% stands for a constant or for a bound another
script proved, written as an exact dyadic number (a bound that is not dyadic
is rounded outwards). Each result is exact: Sollya prints dyadic numbers,
Gappa dyadic enclosures; the comparisons use exact fractions.

--plant ROLE=HEXFLOAT replaces one of the code's constants, and
--expect-fail CHECK turns the run into a test of the checker itself: it
passes only when the named check fails (the others may fail too).

usage: check_certified_budget.py CONSTANTS_PROGRAM SOLLYA GAPPA
       [--plant ROLE=HEXFLOAT] [--expect-fail CHECK]
"""
import argparse
import math
import pathlib
import re
import subprocess
from fractions import Fraction

from harness.tally import check, finish

PROOFS = pathlib.Path(__file__).resolve().parents[2] / "core" / "certified" / "certified_proofs"

HEX_FLOAT = re.compile(r"^-?0x[01](\.[0-9a-f]+)?p[-+]\d+$")
CONSTANT_LINE = re.compile(r"^([a-z][a-z0-9_]*) = (\S+)$")
SOLLYA_LINE = re.compile(r"^([a-z][a-z0-9_]*): (-?\d+)(?: \* 2\^\((-?\d+)\))?$")
GAPPA_LINE = re.compile(r"^\s*([a-z][a-z0-9_]*) in \[(-?\d+)(?:b(-?\d+))?(?: \{[^}]*\})?, "
                        r"(-?\d+)(?:b(-?\d+))?(?: \{[^}]*\})?\]$")
TEMPLATE_FIELD = re.compile(r"%([a-z0-9_]+)%")


def dyadic(mantissa: str, exponent) -> Fraction:
    return Fraction(int(mantissa)) * Fraction(2) ** int(exponent or 0)


def written(value: Fraction, direction: str) -> str:
    """value as Sollya and Gappa read it (mbe); a value that is not dyadic is
    rounded up or down ('up', 'down') at 128 bits, or refused ('exact')."""
    if value == 0:
        return "0"
    if value.denominator & (value.denominator - 1) == 0:
        exponent = -(value.denominator.bit_length() - 1)
        return f"{value.numerator}b{exponent}"
    if direction == "exact":
        raise SystemExit(f"{value} is not a dyadic number")
    exponent = math.floor(math.log2(abs(value))) - 127
    scaled = value / Fraction(2) ** exponent
    mantissa = math.ceil(scaled) if direction == "up" else math.floor(scaled)
    return f"{mantissa}b{exponent}"


def filled(script: str, values: dict) -> str:
    text = (PROOFS / script).read_text()
    missing = sorted({name for name in TEMPLATE_FIELD.findall(text) if name not in values})
    if missing:
        raise SystemExit(f"{script}: no value for {', '.join(missing)}")
    return TEMPLATE_FIELD.sub(lambda m: values[m.group(1)], text)


def code_constants(program: str, plants: list) -> dict:
    run = subprocess.run([program], check=True, capture_output=True, text=True)
    lines = run.stdout.splitlines()
    constants = {}
    for line in lines:
        m = CONSTANT_LINE.match(line)
        if not m or not HEX_FLOAT.match(m.group(2)) or m.group(1) in constants:
            raise SystemExit(f"{program}: unexpected line {line!r}")
        constants[m.group(1)] = Fraction(float.fromhex(m.group(2)))
    for plant in plants:
        role, value = plant.split("=", 1)
        if role not in constants:
            raise SystemExit(f"--plant: the code has no constant {role}")
        constants[role] = Fraction(float.fromhex(value))
        print(f"planted: {role} = {value}")
    return constants


def sollya(tool: str, script: str, values: dict, names: list) -> dict:
    run = subprocess.run([tool, "--warnonstderr"], input=filled(script, values),
                         capture_output=True, text=True, timeout=300)
    results = {m.group(1): dyadic(m.group(2), m.group(3))
               for m in map(SOLLYA_LINE.match, run.stdout.splitlines()) if m}
    return complete(script, run, results, names, run.stderr.splitlines())


def gappa(tool: str, script: str, values: dict, names: list) -> dict:
    # Internal precision far below the double-double errors (2^-106).
    run = subprocess.run([tool, "-Eprecision=200", "-Wno-null-denominator"],
                         input=filled(script, values), capture_output=True, text=True,
                         timeout=300)
    # Gappa writes its results to standard error; anything else there (an
    # error, a warning) fails the run.
    lines = run.stderr.splitlines()
    results = {m.group(1): (dyadic(m.group(2), m.group(3)), dyadic(m.group(4), m.group(5)))
               for m in map(GAPPA_LINE.match, lines) if m}
    others = [line for line in lines if line != "Results:" and not GAPPA_LINE.match(line)]
    return complete(script, run, results, names, others)


def complete(script: str, run, results: dict, names: list, complaints: list) -> dict:
    """The results, when the tool ended well, complained of nothing and
    printed every one wanted."""
    missing = [name for name in names if name not in results]
    if run.returncode != 0 or missing or any(line.strip() for line in complaints):
        raise SystemExit(f"{script}: status {run.returncode}, no result for {missing}\n"
                         f"{run.stdout}{run.stderr}")
    return results


def magnitude(interval) -> Fraction:
    return max(abs(interval[0]), abs(interval[1]))


def log2_text(value: Fraction) -> str:
    return "0" if value == 0 else f"2^{math.log2(abs(float(value))):.3f}"


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("constants_program")
    parser.add_argument("sollya")
    parser.add_argument("gappa")
    parser.add_argument("--plant", action="append", default=[])
    parser.add_argument("--expect-fail")
    args = parser.parse_args()

    code = code_constants(args.constants_program, args.plant)
    values = {role: written(value, "exact") for role, value in code.items()}
    reach = max(code["anchor_step"], code["block_steps"] - code["anchor_step"])
    # The binade of xmax: its ulp, and the widest abscissa binade of certified
    # steps (the longest run, so the longest anchor chain).
    top = 0
    while Fraction(2) ** (top + 1) <= code["xmax"]:
        top += 1
    while Fraction(2) ** top > code["xmax"]:
        top -= 1
    values.update(reach=written(reach, "exact"),
                  ulpmax=written(Fraction(2) ** (top - 52), "exact"),
                  widest_binade=written(max(Fraction(2) ** (top - 1),
                                            code["xmax"] - Fraction(2) ** top), "exact"))

    real = sollya(args.sollya, "truncation.sollya", values,
                  ["largest_y", "sterbenz_ratio", "truncation", "ratio_low", "ratio_high",
                   "smallest_exp", "factor_ok", "eps_ok"])
    evaluation = gappa(args.gappa, "evaluation.g",
                       {**values, "ybound": written(real["largest_y"], "up")},
                       ["eval_error", "head_ratio"])
    exp_inputs = sollya(args.sollya, "anchor.sollya", values,
                        ["ln2_error", "zbound", "step_share", "taylor", "reduction_low",
                         "reduction_high"])
    product = written(magnitude(gappa(args.gappa, "pair_product.g", {},
                                      ["product_error"])["product_error"]), "up")
    exp_dd = gappa(args.gappa, "anchor.g", {
        "product_error": product,
        "step_share": written(exp_inputs["step_share"], "up"),
        "taylor": written(exp_inputs["taylor"], "up"),
        "reduction_low": written(exp_inputs["reduction_low"], "down"),
        "reduction_high": written(exp_inputs["reduction_high"], "up")},
        ["exp_dd_error", "horner_step"])
    scaling = gappa(args.gappa, "scaling.g", {}, ["scaling_error"])
    correction = gappa(args.gappa, "correction.g",
                       {"vmax": written(code["xmax"] ** 2 / 2 ** 54, "up")}, ["correction_error"])
    chain = sollya(args.sollya, "chain.sollya", {
        **values, "exp_dd_error": written(magnitude(exp_dd["exp_dd_error"]), "up"),
        "product_error": product,
        "scaling_error": written(magnitude(scaling["scaling_error"]), "up"),
        "correction_error": written(magnitude(correction["correction_error"]), "up")},
        ["chain_blocks", "chain_error", "anchor_error"])

    def budget_run(delta_needed: Fraction) -> dict:
        return gappa(args.gappa, "budget.g", {
            **values,
            "truncation": written(real["truncation"], "up"),
            "ratio_low": written(real["ratio_low"], "down"),
            "ratio_high": written(real["ratio_high"], "up"),
            "smallest_exp": written(real["smallest_exp"], "down"),
            "eval_low": written(evaluation["eval_error"][0], "down"),
            "eval_high": written(evaluation["eval_error"][1], "up"),
            "head_low": written(evaluation["head_ratio"][0], "down"),
            "head_high": written(evaluation["head_ratio"][1], "up"),
            "anchor": written(chain["anchor_error"], "up"),
            "delta_needed": written(delta_needed, "up"),
        }, ["alpha", "delta_needed", "block_ratio", "threshold_room"])

    # The threshold's lemma takes the proven delta: a first run proves it.
    delta_needed = magnitude(budget_run(code["delta"])["delta_needed"])
    budget = budget_run(delta_needed)
    alpha = magnitude(budget["alpha"])

    print(f"|y| <= {float(real['largest_y']):.9g}; truncation {log2_text(real['truncation'])}, "
          f"evaluation {log2_text(magnitude(evaluation['eval_error']))}, approximation "
          f"{log2_text(alpha)}; ln 2's pair {log2_text(exp_inputs['ln2_error'])} absolute, "
          f"exp_double_double {log2_text(magnitude(exp_dd['exp_dd_error']))}, "
          f"{chain['chain_blocks']} blocks a run, anchor {log2_text(chain['anchor_error'])}; "
          f"|t/u - w| <= {float(delta_needed * 2**50):.6f} 2^-50 w")

    outcome = {}

    def record(name: str, ok: bool, what: str, detail: str) -> None:
        outcome[name] = bool(ok)
        if args.expect_fail:  # the planted fault's run: each check is only shown
            print(("holds   " if ok else "fails   ") + f"{name}: {what}"
                  + ("" if ok else f": {detail}"))
        else:
            check(ok, f"{name}: {what}", detail)

    record("degree", code["degree"] == 6, "the polynomial has the degree the scripts model (6)",
           f"degree {code['degree']}")
    record("factor", real["factor_ok"] == 1, "the density's factor is 1/sqrt(2 pi) rounded",
           "it is not")
    record("eps", real["eps_ok"] == 1, "the step is 1e-5 rounded", "it is not")
    record("sterbenz", real["sterbenz_ratio"] <= 2,
           "each square lies within a factor 2 of its anchor's, so y is exact",
           f"ratio up to {float(real['sterbenz_ratio'])}")
    record("largest_y", real["largest_y"] <= code["ybound"], "|y| stays within kLargestY",
           f"{float(real['largest_y'])} > {float(code['ybound'])}")
    record("approximation", alpha <= code["approximation_bound"],
           "truncation and evaluation within kApproximationError",
           f"{log2_text(alpha)} > {log2_text(code['approximation_bound'])}")
    record("anchor", chain["anchor_error"] <= code["anchor_bound"],
           "the anchor's error within kAnchorError",
           f"{log2_text(chain['anchor_error'])} > {log2_text(code['anchor_bound'])}")
    record("delta", delta_needed <= code["delta"], "|t/u - w| <= kDelta w",
           f"{float(delta_needed * 2**50)} 2^-50 > {float(code['delta'] * 2**50)} 2^-50")
    record("block_bound", budget["block_ratio"][1] < 1,
           "the block's W is at least every w of the block",
           f"w / W up to {float(budget['block_ratio'][1])}")
    record("threshold", budget["threshold_room"][0] > 0,
           "a lane under the threshold has |w - m| + delta w < 1/2",
           f"room {float(budget['threshold_room'][0])}")

    if args.expect_fail:
        check(not outcome.get(args.expect_fail, True),
              f"the planted fault fails the check {args.expect_fail}",
              "it passed" if args.expect_fail in outcome else "no such check")
    finish()


main()
