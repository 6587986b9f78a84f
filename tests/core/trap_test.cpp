// Under the probe programs' control word (invalid, zero-divide and overflow
// unmasked) the core traps exactly where the failure reports expect it: a
// NaN at the first comparison in FNORM, the square of a huge abscissa at a
// multiplication in TRAPEZE_NORMALE, and nowhere else. With precision
// unmasked the walk from 0 traps at its first inexact step, also where it
// could have resumed from a checkpoint.

#include <cmath>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <ucontext.h>
#include <xmmintrin.h>

#include "core/tables/walk_checkpoints.h"
#include "core/utrapeze.h"
#include "floating_point/control_words.h"
#include "tests/core/cpu_emulator.h"

namespace {

constexpr unsigned kProbeMxcsr = floating_point::kProbeMxcsr;

sigjmp_buf trap_return;
volatile std::uintptr_t trap_address = 0;
volatile int trap_code = 0;

void on_sigfpe(int, siginfo_t *info, void *context) {
  const auto *uc = static_cast<const ucontext_t *>(context);
  trap_address = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
  trap_code = info->si_code;
  siglongjmp(trap_return, 1);
}

struct Trap {
  bool trapped;
  int code;
  std::string routine;
  std::uintptr_t address;
};

Trap run_under_probe_mxcsr(double q, unsigned control = kProbeMxcsr) {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_sigaction = on_sigfpe;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, &previous);
  const unsigned saved = _mm_getcsr();
  Trap trap{false, 0, {}, 0};
  if (sigsetjmp(trap_return, 1) == 0) {
    _mm_setcsr(control);
    volatile double result = FNORM(q);
    (void)result;
    _mm_setcsr(saved);
  } else {
    _mm_setcsr(saved);
    trap.trapped = true;
    trap.code = trap_code;
    trap.address = trap_address;
    Dl_info where{};
    if (dladdr(reinterpret_cast<void *>(trap.address), &where) != 0 && where.dli_sname) {
      trap.routine = where.dli_sname;
    }
  }
  sigaction(SIGFPE, &previous, nullptr);
  return trap;
}

// The instruction at address, without its REX prefix.
const unsigned char *opcode_at(std::uintptr_t address) {
  const auto *code = reinterpret_cast<const unsigned char *>(address);
  if (code[0] == 0x66 || code[0] == 0xF2) {
    const bool rex = (code[1] & 0xF0) == 0x40;
    static unsigned char buffer[3];
    buffer[0] = code[0];
    std::memcpy(buffer + 1, code + 1 + (rex ? 1 : 0), 2);
    return buffer;
  }
  return code;
}

TEST(Trap, NanTrapsAtTheFirstComparisonInFnorm) {
  SKIP_WHERE_THE_EMULATOR_LACKS("sse-traps");
  const Trap trap = run_under_probe_mxcsr(std::nan(""));
  ASSERT_TRUE(trap.trapped);
  EXPECT_EQ(trap.code, FPE_FLTINV);
  EXPECT_EQ(trap.routine, "FNORM");
  const unsigned char comisd[] = {0x66, 0x0F, 0x2F};
  EXPECT_EQ(std::memcmp(opcode_at(trap.address), comisd, 3), 0);
}

TEST(Trap, HugeNegativeArgumentTrapsAtTheSquareInTrapezeNormale) {
  SKIP_WHERE_THE_EMULATOR_LACKS("sse-traps");
  for (double q : {-1.3407807929942597e154, -1e300, -std::numeric_limits<double>::max()}) {
    const Trap trap = run_under_probe_mxcsr(q);
    ASSERT_TRUE(trap.trapped) << q;
    EXPECT_EQ(trap.code, FPE_FLTOVF);
    EXPECT_EQ(trap.routine, "TRAPEZE_NORMALE");
    const unsigned char mulsd[] = {0xF2, 0x0F, 0x59};
    EXPECT_EQ(std::memcmp(opcode_at(trap.address), mulsd, 3), 0);
  }
}

// The plain walk's first inexact operation is the square of the first step's
// end, in the scalar walk's steps; from a checkpoint FNORM would only have
// added 0.5 to its sum, in FNORM.
TEST(Trap, PrecisionUnmaskedTrapsInTheFirstStepOfTheWalk) {
  SKIP_WHERE_THE_EMULATOR_LACKS("sse-traps");
  for (double q : {utrapeze::kWalkCheckpoints[1].x, utrapeze::kWalkCheckpoints[300].x, 2.5}) {
    const Trap trap = run_under_probe_mxcsr(q, kProbeMxcsr & ~floating_point::kMxcsrPrecisionMask);
    ASSERT_TRUE(trap.trapped) << q;
    EXPECT_EQ(trap.code, FPE_FLTRES);
    EXPECT_NE(trap.routine.find("walk_steps_scalar"), std::string::npos) << trap.routine;
  }
}

TEST(Trap, NoTrapForAnyOtherKindOfArgument) {
  SKIP_WHERE_THE_EMULATOR_LACKS("sse-traps");
  const double inf = std::numeric_limits<double>::infinity();
  for (double q : {0.0, -0.0, 5e-324, -5e-324, 1e-5, -0.7, 2.0, -3.0, 39.0, -39.0, 1e300, inf, -inf,
                   -1e6, -1.3407807929942596e154}) {
    EXPECT_FALSE(run_under_probe_mxcsr(q).trapped) << q;
  }
}

} // namespace
