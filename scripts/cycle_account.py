#!/usr/bin/python3
"""The cycle account of the certified paths, for docs/performance.md
(scripts/performance.py runs it and reads its JSON).

For each certified path: its group loop, taken from the assembly GCC makes
of the path's kernel file with the native build's own compile command (the
smallest loop holding a whole group: its roundings to integers and the
fused multiply-adds of its approximation), the loop's instructions by kind,
and llvm-mca's cycles for one group on the CPU models that run the path
(with each model's latency of a scalar addition, the add chain's step
there); where this CPU runs the path, the loop's instructions replayed on
it (in add-chain steps a group); and where perf can sample it, where a
call's time goes on this CPU (perf's cpu-clock samples of walk_bench's
fnorm row at q = -9.5, as shares of the call's samples: the group loop, the
anchors, the failing lanes, the rest of the kernel, the exact lane
walk, the rest).

Usage: scripts/cycle_account.py OUTPUT.json
"""

import collections
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(TOP, "build", "native")
BENCH = os.path.join(BUILD, "bench", "walk_bench")
MCA = shutil.which("llvm-mca")
PERF = shutil.which("perf")

# path: (kernel file, vectors a group, lanes, its operations type, the exact
# lane walk's, CPU models). LLVM 14's models; it has none of Zen 4 or Zen 5.
PATHS = {
    "avx512_certified": ("core/paths/walk_avx512_certified.cpp", 4, 8, "Avx512DqOps",
                         "Avx512Ops", ["icelake-server", "sapphirerapids", "skylake-avx512"]),
    "avx2_certified": ("core/paths/walk_avx2_certified.cpp", 8, 4, "Avx2FmaOps", "Avx2Ops",
                       ["znver3", "haswell", "skylake"]),
}
TARGETS = {"avx512_certified": "avx512f,avx512dq", "avx2_certified": "avx2,fma"}
FLAGS = {"avx512_certified": ("avx512f", "avx512dq"), "avx2_certified": ("avx2", "fma")}


def runs_here(path):
    with open("/proc/cpuinfo", encoding="utf-8") as f:
        for line in f:
            if line.startswith("flags"):
                return all(flag in line.split() for flag in FLAGS[path])
    return False


ROUNDING = re.compile(r"^\s*(vrndscalepd|vroundpd)\b")
FUSED = re.compile(r"^\s*vfn?m(add|sub)\d+pd\b")
KINDS = [("fma", r"vfn?m(add|sub)\d+pd"), ("mul", r"vmulpd"), ("add/sub", r"v(add|sub)pd"),
         ("round", r"v(rndscale|round)pd"), ("max/min/range", r"v(max|min|range)pd"),
         ("compare/test", r"vcmp\w*pd|kortest\w*|vmovmskpd|vorpd|test\w*"),
         ("shuffle", r"vperm\w*|vshuf\w*|valign\w*"), ("broadcast", r"vbroadcast\w*")]


def compile_command(source):
    with open(os.path.join(BUILD, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    for entry in entries:
        if entry["file"].endswith(source) and "UTRAPEZE_COUNTING" not in entry["command"]:
            return entry
    raise SystemExit(f"no compile command for {source}")


def assembly(source):
    entry = compile_command(source)
    words = shlex.split(entry["command"])
    out = words.index("-o")
    words[out:out + 2] = ["-o", "-"]
    words = [w for w in words if w not in ("-c", "-gdwarf-4", "-g")] + ["-S", "-g0"]
    run = subprocess.run(words, cwd=entry["directory"], check=True, capture_output=True,
                         text=True)
    return run.stdout.splitlines()


def group_loop(lines, vectors):
    """The smallest loop (a label and the backward branch to it) whose body
    holds a group's roundings and its approximation's fmas, as instruction
    lines without labels or directives."""
    labels = {line[:-1]: i for i, line in enumerate(lines) if re.match(r"^\.L\d+:$", line)}
    best = None
    for i, line in enumerate(lines):
        m = re.match(r"^\s+j\w+\s+(\.L\d+)$", line)
        if not m or m.group(1) not in labels or labels[m.group(1)] >= i:
            continue
        body = [b for b in lines[labels[m.group(1)] + 1:i + 1]
                if b.startswith("\t") and not b.startswith("\t.")]
        roundings = sum(1 for b in body if ROUNDING.match(b))
        fused = sum(1 for b in body if FUSED.match(b))
        if roundings >= vectors and fused >= 6 * vectors:
            if best is None or len(body) < len(best):
                best = body
    if best is None:
        raise SystemExit("no group loop found")
    return best


def kinds(body):
    counts = collections.OrderedDict((name, 0) for name, _ in KINDS)
    counts["memory operand"] = 0
    for line in body:
        mnemonic = line.split()[0]
        for name, pattern in KINDS:
            if re.fullmatch(pattern, mnemonic):
                counts[name] += 1
                break
        if "(" in line:
            counts["memory operand"] += 1
    counts["all"] = len(body)
    return counts


def mca(text, cpu, iterations=300):
    with tempfile.NamedTemporaryFile("w", suffix=".s") as f:
        f.write(text)
        f.flush()
        run = subprocess.run([MCA, f"-mcpu={cpu}", f"-iterations={iterations}", f.name],
                             capture_output=True, text=True)
    if run.returncode != 0:
        return None
    cycles = int(re.search(r"Total Cycles:\s+(\d+)", run.stdout).group(1))
    throughput = float(re.search(r"Block RThroughput:\s+([\d.]+)", run.stdout).group(1))
    return cycles / iterations, throughput


def add_latency(cpu):
    """The model's latency of one scalar addition: mca's cycles an iteration
    of a dependent chain of them."""
    chain = "".join("vaddsd %xmm0, %xmm0, %xmm0\n" for _ in range(8))
    result = mca(chain, cpu, iterations=100)
    return None if result is None else result[0] / 8


REPLAY = r"""
#include <chrono>
#include <cstdio>
alignas(64) static double constants[64];
alignas(64) static double stores[64];
template <class F> double ns(F f, long n) {
  const auto start = std::chrono::steady_clock::now();
  f(n);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
             .count() / n;
}
__attribute__((noinline, target("avx"))) void chain(long n) {
  double a = 1.0;
  for (long i = 0; i < n; ++i)
    asm volatile("vaddsd %0, %0, %0\n vaddsd %0, %0, %0\n vaddsd %0, %0, %0\n"
                 "vaddsd %0, %0, %0\n" : "+x"(a));
}
__attribute__((noinline, target("TARGET"))) void loop(long n) {
  asm volatile("push %%rbp\n mov %%rsp, %%r11\n and $-64, %%rsp\n lea -16(%%rsp), %%rbp\n"
               "sub $8192, %%rsp\n vxorpd %%xmm0, %%xmm0, %%xmm0\n mov $0, %%rax\n"
               "1: vmovupd %%ymm0, (%%rsp,%%rax)\n add $32, %%rax\n cmp $8192, %%rax\n jne 1b\n"
               "mov %0, %%r8\n 2:\n" BODY "\n dec %%r8\n jnz 2b\n"
               "mov %%r11, %%rsp\n pop %%rbp\n vzeroupper\n"
               :: "r"(n), "S"(constants), "D"(stores)
               : "rax", "r8", "r11", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5",
                 "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14",
                 "xmm15" EXTRA);
}
int main() {
  for (double &c : constants) c = 1.0;
  chain(1000000);
  loop(100000);
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    const double steps = ns(chain, 10000000) / 4.0;
    const double group = ns(loop, 1000000);
    best = group / steps < best ? group / steps : best;
  }
  std::printf("%.3f\n", best);
}
"""
ZMM_CLOBBERS = "".join(f', "xmm{r}"' for r in range(16, 32)) + ', "k0", "k1"'


def replayed(body, target, wide):
    """The group loop's instructions replayed on this CPU, without its
    branches and integer bookkeeping, on constants of 1 and a frame of
    zeros (so that no lane meets a special value): the add-chain steps one
    group takes, the best of five rounds. None if it cannot be built or
    run here."""
    if shutil.which("g++") is None:
        return None
    lines = []
    for line in body:
        words = line.split(None, 1)
        operands = words[1] if len(words) > 1 else ""
        if words[0].startswith("j") or ("mm" not in line and "%k" not in line):
            continue  # branches and integer bookkeeping
        operands = re.sub(r"\.LC\d+\(%rip\)", "(%rsi)", operands)
        operands = re.sub(r"\((%r(?!bp\b|si\b)\w+)\)", "(%rdi)", operands)
        operands = re.sub(r"%[re][a-z0-9]+$", "%eax", operands)  # a mask to a register
        lines.append(f"{words[0]} {operands}")
    text = "\\n".join(l.replace("%", "%%") for l in lines)
    source = (REPLAY.replace("TARGET", target).replace("BODY", f'"{text}"')
              .replace("EXTRA", ZMM_CLOBBERS if wide else ""))
    with tempfile.TemporaryDirectory() as work:
        program = os.path.join(work, "replay")
        with open(program + ".cpp", "w", encoding="utf-8") as f:
            f.write(source)
        build = subprocess.run(["g++", "-O2", "-o", program, program + ".cpp"],
                               capture_output=True, text=True)
        if build.returncode != 0:
            return None
        run = subprocess.run([program], capture_output=True, text=True)
        return float(run.stdout) if run.returncode == 0 else None


def group_loop_range(instructions, vectors):
    """The group loop of the kernel's instructions [(offset, mnemonic,
    target)]: the smallest loop (a backward branch and its target) holding a
    group's roundings and its approximation's fmas, as (first offset, last
    offset, its instructions), or None."""
    group = None
    for offset, _, target in instructions:
        if target is None or target >= offset:
            continue
        body = [r for r in instructions if target <= r[0] <= offset]
        roundings = sum(1 for r in body if ROUNDING.match(r[1]))
        fused = sum(1 for r in body if FUSED.match(r[1]))
        if roundings >= vectors and fused >= 6 * vectors:
            if group is None or len(body) < len(group[2]):
                group = (target, offset, body)
    return group


def disassembly(binary, symbol, start):
    """[(offset in the symbol, mnemonic, branch target offset or None)]."""
    run = subprocess.run(["objdump", "-d", "--no-show-raw-insn", f"--disassemble={symbol}",
                          binary], capture_output=True, text=True, check=True)
    instructions = []
    for line in run.stdout.splitlines():
        m = re.match(r"^\s+([0-9a-f]+):\s+(\S+)\s*(.*)$", line)
        if not m:
            continue
        address, mnemonic, operands = int(m.group(1), 16), m.group(2), m.group(3)
        target = re.match(r"^([0-9a-f]+) <", operands) if mnemonic.startswith("j") else None
        instructions.append((address - start, mnemonic,
                             int(target.group(1), 16) - start if target else None))
    return instructions


def anchor_offsets(start, offsets):
    """The offsets in the kernel whose code the anchors' functions
    (RunAnchors, GaussianChain, their double-double arithmetic) were inlined
    from, by the line information of the benchmark (addr2line's inline
    chains)."""
    if not offsets or shutil.which("addr2line") is None:
        return set()
    run = subprocess.run(["addr2line", "-a", "-f", "-i", "-C", "-e", BENCH]
                         + [hex(start + offset) for offset in offsets],
                         capture_output=True, text=True)
    found, current = set(), None
    for line in run.stdout.splitlines():
        if re.match(r"^0x[0-9a-f]+$", line):
            current = int(line, 16) - start
        elif current is not None and re.search(r"RunAnchors<|GaussianChain::", line):
            found.add(current)
    return found


def profile(path, vectors, ops, exact_ops):
    """Where a call of fnorm(-9.5) on the path goes, as shares of the call's
    samples (the benchmark's own set-up left out): the group loop, the
    anchors (their chains' products and values, and the runs' exponentials,
    inlined into the kernel: by line information), the failing lanes (the
    exact steps of the groups that fail the test, out of line), the rest of
    the kernel (block set-up and bookkeeping), the exact lane walk, the
    rest."""
    if PERF is None or shutil.which("objdump") is None or not os.path.exists(BENCH):
        return None
    with tempfile.TemporaryDirectory() as work:
        data = os.path.join(work, "perf.data")
        run = subprocess.run([PERF, "record", "-q", "-e", "cpu-clock", "-F", "20000", "-o", data,
                              BENCH, f"--benchmark_filter=^fnorm/{path}/q=-9.5$",
                              "--benchmark_min_time=2"], capture_output=True, text=True)
        if run.returncode != 0:
            return None
        script = subprocess.run([PERF, "script", "-i", data, "-F", "ip,sym,symoff",
                                 "--no-demangle"], capture_output=True, text=True)
    samples = collections.Counter()
    for line in script.stdout.splitlines():
        m = re.match(r"^\s*[0-9a-f]+\s+(\S+)\+0x([0-9a-f]+)$", line)
        if m:
            samples[(m.group(1), int(m.group(2), 16))] += 1
    kernel = next((s for s, _ in samples if f"{len(ops)}{ops}3run" in s
                   and "walk_steps_certified" in s and "SumPair" not in s), None)
    if kernel is None:
        return None
    symbols = subprocess.run(["nm", BENCH], capture_output=True, text=True).stdout
    start = next(int(line.split()[0], 16) for line in symbols.splitlines()
                 if line.endswith(" " + kernel))
    group = group_loop_range(disassembly(BENCH, kernel, start), vectors)
    outside = sorted({offset for (symbol, offset) in samples
                      if symbol == kernel and not (group and group[0] <= offset <= group[1])})
    in_anchors = anchor_offsets(start, outside)
    shares = collections.OrderedDict((k, 0) for k in (
        "group loop", "anchors", "failing lanes", "rest of the kernel", "exact lane walk",
        "other"))
    for (symbol, offset), count in samples.items():
        if symbol == kernel:
            if group and group[0] <= offset <= group[1]:
                shares["group loop"] += count
            elif offset in in_anchors:
                shares["anchors"] += count
            else:
                shares["rest of the kernel"] += count
        elif f"{len(ops)}{ops}" in symbol and "failing_lanes_m" in symbol:
            shares["failing lanes"] += count
        elif f"{len(exact_ops)}{exact_ops}3run" in symbol and "walk_steps" in symbol:
            shares["exact lane walk"] += count
        elif symbol.startswith("_ZN8utrapeze") and "density_sweep" not in symbol:
            shares["other"] += count
    total = sum(shares.values())
    return collections.OrderedDict((k, 100.0 * v / total) for k, v in shares.items())


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    account = {"mca": MCA is not None, "paths": {}}
    for path, (source, vectors, lanes, ops, exact_ops, cpus) in PATHS.items():
        body = group_loop(assembly(source), vectors)
        entry = {"steps_a_group": vectors * lanes, "instructions": kinds(body), "cpus": {}}
        if runs_here(path):
            entry["replayed"] = replayed(body, TARGETS[path], lanes == 8)
        if MCA:
            for cpu in cpus:
                result = mca("\n".join(body) + "\n", cpu)
                if result:
                    entry["cpus"][cpu] = {"cycles": result[0], "throughput": result[1],
                                          "add_latency": add_latency(cpu)}
        entry["profile"] = profile(path, vectors, ops, exact_ops)
        account["paths"][path] = entry
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        json.dump(account, f, indent=1)


if __name__ == "__main__":
    main()
