#!/usr/bin/env python3
"""Reads the walks of Normlib.dll back with objdump and checks that they
touch their stack frames with unaligned vector moves only: the Windows x64
stack is aligned to 16 bytes, so an aligned move (vmovapd,
vmovaps, vmovdqa*, vmovntpd, ...) of a ymm or zmm value to or from a stack
slot would fault wherever the slot is not aligned to 32 or 64 bytes. The
walks take doubles only, no pointer, so every memory operand of theirs that
is not %rip-relative (the constants) lies in their own frame; the same holds
for the routines they call out of line, which get references to that frame
only. Every walk must be found, and the wide walks must move ymm and zmm
values to their frames (the spills), so that the check sees what it is
about.

It also prints each walk's stack frame as its prologue reserves it (the
registers it pushes, the bytes it reserves, directly or through the stack
probe, and the total with the return address), for the one-sum and the
two-sum walks, and checks that every prologue has a form it can read.

usage: check_lane_spills.py OBJDUMP Normlib.dll
"""
import re
import subprocess
import sys

from harness.tally import check, finish

objdump, dll = sys.argv[1:3]
nm = re.sub(r"objdump(\.exe)?$", r"nm\1", objdump)

ALIGNED_MOVE = re.compile(r"^(v?movap[sd]|vmovdqa(32|64)?|movdqa|v?movntp[sd]|v?movntdq(a)?)$")
INSTRUCTION = re.compile(r"^\s*[0-9a-f]+:\s+(\S+)\s*(.*)$")

CALL = re.compile(r"<([^>+]+)>$")
IMMEDIATE = re.compile(r"^\$(0x[0-9a-f]+),%(eax|rax|rsp)$")


def instructions_of(symbol):
    listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", f"--disassemble={symbol}", dll],
                             check=True, capture_output=True, text=True).stdout
    return [m.groups() for m in map(INSTRUCTION.match, listing.splitlines()) if m]


def frame_operations(instructions):
    """The instructions with a ymm or zmm register and a memory operand that
    is not %rip-relative (xmm values may move aligned: the stack is aligned
    to their 16 bytes)."""
    return [(mnemonic, operands) for mnemonic, operands in instructions
            if "(" in operands and "(%rip)" not in operands and re.search(r"%[yz]mm", operands)]


def frame_of(instructions):
    """(registers pushed, bytes reserved) by a prologue: pushes (and perhaps
    the frame pointer's "mov %rsp,%rbp"), then "sub $N,%rsp", or "mov
    $N,%eax", the stack probe and "sub %rax,%rsp" (the mov may stand among
    the pushes); None for any other form."""
    pushes, probed = 0, None
    for mnemonic, operands in instructions:
        immediate = IMMEDIATE.match(operands)
        if mnemonic == "push":
            pushes += 1
        elif mnemonic == "mov" and operands == "%rsp,%rbp":
            continue  # the frame pointer, before the reservation
        elif mnemonic == "mov" and immediate and immediate.group(2) in ("eax", "rax"):
            probed = int(immediate.group(1), 16)
        elif mnemonic == "call" and probed is not None and "chkstk" in operands:
            continue
        elif mnemonic == "sub" and operands == "%rax,%rsp" and probed is not None:
            return pushes, probed
        elif mnemonic == "sub" and immediate and immediate.group(2) == "rsp":
            return pushes, int(immediate.group(1), 16)
        elif mnemonic == "add" and immediate and immediate.group(2) == "rsp" and \
                int(immediate.group(1), 16) >= 1 << 63:
            return pushes, (1 << 64) - int(immediate.group(1), 16)  # add -128: a shorter sub
        else:
            return None
    return None


# Every walk path's steps routine in the library (the core's walk_steps_<name>),
# and the routines it calls: the lane code, built for the path's instruction
# set in its operations' run.
symbols = subprocess.run([nm, dll], check=True, capture_output=True, text=True).stdout
walks = sorted(set(re.findall(r"\b(_ZN8utrapeze\d+walk_steps_\w+Edddd)\b", symbols)))
check(len(walks) >= 4, "the walk paths' steps routines are in Normlib.dll", ", ".join(walks))

wide_moves = {"ymm": 0, "zmm": 0}
for symbol in walks:
    instructions = instructions_of(symbol)
    # The walk and the routines it calls out of line (parts of the lane code
    # that GCC did not inline, the run finder), apart from the stack probe.
    # Followed call by call: a certified walk calls its tuned steps, which
    # call the run routine.
    callees, pending = [], [instructions]
    while pending:
        for name in sorted({m.group(1) for mnemonic, operands in pending.pop() if mnemonic == "call"
                            for m in [CALL.search(operands)] if m and "chkstk" not in m.group(1)}):
            if name != symbol and name not in callees:
                callees.append(name)
                pending.append(instructions_of(name))
    for routine in [symbol] + callees:
        frame = frame_operations(instructions if routine == symbol else instructions_of(routine))
        aligned = [f"{m} {o}" for m, o in frame if ALIGNED_MOVE.match(m)]
        check(not aligned, f"{routine}: no aligned vector move to or from its frame",
              "; ".join(aligned[:5]))
        # The lane code itself lies in the run routine of its operations
        # type (core/lanes/lane_ops.h), which the walk calls.
        for register in wide_moves:
            wide_moves[register] += sum(1 for m, o in frame if m.startswith("vmov")
                                        and f"%{register}" in o)

# The walks' stack frames, one sum and two sums, as the prologues reserve them.
# With the tuned walks that some paths' walks call with their settings.
WALK = re.compile(r"\b(_ZN8utrapeze\d+(walk_steps_\w+?)E(dddd|ddNS_7SumPairEd)"
                  r"(?:RKNS_\d+\w+?E)?)(?=\s|$)", re.M)
print(f"{'walk':44} {'pushes':>6} {'reserved':>10} {'bytes':>6}  (with the return address)")
for symbol, routine, arguments in sorted(set(WALK.findall(symbols))):
    name = f"{routine} ({'two sums' if 'SumPair' in arguments else 'one sum'})"
    frame = frame_of(instructions_of(symbol))
    if check(frame is not None, f"{name}: a prologue whose frame can be read"):
        pushes, reserved = frame
        print(f"{name:44} {pushes:>6} {reserved:#10x} {reserved + 8 * pushes + 8:>6}")

# The check sees what it is about: the four- and eight-lane walks move their
# vectors to and from the frame.
for register, count in wide_moves.items():
    check(count >= 16, f"the walks move {register} values to and from their frames",
          f"{count} such moves")

finish()
