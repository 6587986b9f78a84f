#pragma once
// MXCSR's meaning in AArch64's registers, so that the tests written for
// MXCSR run unchanged on AArch64: a control value set as the FPCR it stands
// for and FPCR and FPSR read back as MXCSR.
//
// - The rounding field becomes RMode (MXCSR's down and up are FPCR's RM and
//   RP, whose encodings are swapped).
// - Flush-to-zero or denormals-are-zero sets FZ, which does both: AArch64
//   has no bit for either alone, so MXCSR's FTZ and DAZ read back together.
// - A cleared mask sets the exception's trap enable. Most CPUs, and
//   qemu-aarch64, implement no trapping: the bit then reads back as zero,
//   the mask as set.
// - FPSR's cumulative flags become MXCSR's, input denormal (IDC) its
//   denormal flag. IDC is set only where FZ flushes an input: without FZ no
//   AArch64 operation reports a subnormal operand.
// FPCR's other bits (default NaN, the half-precision controls) are kept.

#include <cstdint>

#include "floating_point/aarch64_control_words.h"
#include "floating_point/control_words.h"

namespace oracles {

namespace aarch64_control {

using namespace floating_point;

struct BitPair {
  std::uint32_t mxcsr;
  std::uint64_t other;
};

// Each MXCSR mask and the trap enable it clears.
inline constexpr BitPair kMasks[] = {
    {kMxcsrInvalidMask, kFpcrInvalidTrap},       {kMxcsrDenormalMask, kFpcrDenormalTrap},
    {kMxcsrZeroDivideMask, kFpcrZeroDivideTrap}, {kMxcsrOverflowMask, kFpcrOverflowTrap},
    {kMxcsrUnderflowMask, kFpcrUnderflowTrap},   {kMxcsrPrecisionMask, kFpcrInexactTrap}};
// Each rounding mode in both registers.
inline constexpr BitPair kRoundings[] = {{kMxcsrRoundDown, kFpcrRoundDown},
                                         {kMxcsrRoundUp, kFpcrRoundUp},
                                         {kMxcsrRoundTowardZero, kFpcrRoundTowardZero}};
// Each MXCSR flag and its FPSR flag.
inline constexpr BitPair kFlags[] = {
    {kMxcsrInvalidFlag, kFpsrInvalidFlag},       {kMxcsrDenormalFlag, kFpsrInputDenormalFlag},
    {kMxcsrZeroDivideFlag, kFpsrZeroDivideFlag}, {kMxcsrOverflowFlag, kFpsrOverflowFlag},
    {kMxcsrUnderflowFlag, kFpsrUnderflowFlag},   {kMxcsrPrecisionFlag, kFpsrInexactFlag}};

inline std::uint64_t fpcr() {
  std::uint64_t value;
  asm volatile("mrs %0, fpcr" : "=r"(value));
  return value;
}
inline std::uint64_t fpsr() {
  std::uint64_t value;
  asm volatile("mrs %0, fpsr" : "=r"(value));
  return value;
}

// The FPCR that MXCSR `control` stands for, FPCR's other bits from `kept`.
constexpr std::uint64_t fpcr_of(std::uint32_t control, std::uint64_t kept) {
  std::uint64_t value = kept & ~(kFpcrTraps | kFpcrRounding | kFpcrFlushToZero);
  for (const BitPair &mask : kMasks) {
    value |= (control & mask.mxcsr) == 0 ? mask.other : 0;
  }
  for (const BitPair &rounding : kRoundings) {
    value |= (control & kMxcsrRounding) == rounding.mxcsr ? rounding.other : 0;
  }
  value |= (control & (kMxcsrFlushToZero | kMxcsrDenormalsAreZero)) != 0 ? kFpcrFlushToZero : 0;
  return value;
}

// MXCSR as FPCR and FPSR give it.
constexpr std::uint32_t mxcsr_of(std::uint64_t control, std::uint64_t status) {
  std::uint32_t value = 0;
  for (const BitPair &mask : kMasks) {
    value |= (control & mask.other) == 0 ? mask.mxcsr : 0;
  }
  for (const BitPair &rounding : kRoundings) {
    value |= (control & kFpcrRounding) == rounding.other ? rounding.mxcsr : 0;
  }
  value |= (control & kFpcrFlushToZero) != 0 ? kMxcsrFlushToZero | kMxcsrDenormalsAreZero : 0;
  for (const BitPair &flag : kFlags) {
    value |= (status & flag.other) != 0 ? flag.mxcsr : 0;
  }
  return value;
}

static_assert(fpcr_of(kMxcsrPowerOn, 0) == kFpcrDefault);
static_assert(mxcsr_of(kFpcrDefault, 0) == kMxcsrPowerOn);

} // namespace aarch64_control

// The thread's FPCR and FPSR as MXCSR.
inline std::uint32_t current_mxcsr() {
  return aarch64_control::mxcsr_of(aarch64_control::fpcr(), aarch64_control::fpsr());
}

// Sets FPCR to what MXCSR `control` stands for and FPSR's flags to its flags.
inline void set_mxcsr(std::uint32_t control) {
  using namespace aarch64_control;
  const std::uint64_t new_fpcr = fpcr_of(control, fpcr());
  std::uint64_t new_fpsr = fpsr() & ~kFpsrFlags;
  for (const BitPair &flag : kFlags) {
    new_fpsr |= (control & flag.mxcsr) != 0 ? flag.other : 0;
  }
  asm volatile("msr fpcr, %0" : : "r"(new_fpcr) : "memory");
  asm volatile("msr fpsr, %0" : : "r"(new_fpsr) : "memory");
}

} // namespace oracles
