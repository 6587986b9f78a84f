#pragma once
// The AArch64 floating-point control and status registers as this system
// names them: the fields of FPCR that decide how binary64 operations round,
// flush and trap, and the cumulative exception flags of FPSR. Constants
// only, like control_words.h, so that the core, the tests and the oracles
// name the same bits. (Most AArch64 CPUs implement no trapping: there the
// trap-enable bits read as zero whatever is written to them.)
#include <cstdint>

namespace floating_point {

// FPCR: flush-to-zero of subnormal inputs (FIZ, bit 0) and the alternate
// handling (AH, bit 1) of FEAT_AFP; zero where the CPU lacks it ...
inline constexpr std::uint64_t kFpcrFlushInputsToZero = 0x0000'0001;
inline constexpr std::uint64_t kFpcrAlternateHandling = 0x0000'0002;
// ... the trap enables (a set bit traps the exception) ...
inline constexpr std::uint64_t kFpcrInvalidTrap = 0x0000'0100;
inline constexpr std::uint64_t kFpcrZeroDivideTrap = 0x0000'0200;
inline constexpr std::uint64_t kFpcrOverflowTrap = 0x0000'0400;
inline constexpr std::uint64_t kFpcrUnderflowTrap = 0x0000'0800;
inline constexpr std::uint64_t kFpcrInexactTrap = 0x0000'1000;
inline constexpr std::uint64_t kFpcrDenormalTrap = 0x0000'8000;
inline constexpr std::uint64_t kFpcrTraps = 0x0000'9F00;
// ... the rounding mode (RMode, bits 22 and 23; 0 is round to nearest) ...
inline constexpr std::uint64_t kFpcrRounding = 0x00C0'0000;
inline constexpr std::uint64_t kFpcrRoundUp = 0x0040'0000;
inline constexpr std::uint64_t kFpcrRoundDown = 0x0080'0000;
inline constexpr std::uint64_t kFpcrRoundTowardZero = 0x00C0'0000;
// ... and flush-to-zero (FZ, bit 24): subnormal inputs and results of
// single and double precision operations become zeros of their sign, the
// effect of both MXCSR's flush-to-zero and denormals-are-zero.
inline constexpr std::uint64_t kFpcrFlushToZero = 0x0100'0000;

// FPCR as Linux starts a process and a new thread inherits it from its
// creator: round to nearest, no flush, no trap.
inline constexpr std::uint64_t kFpcrDefault = 0;

// FPSR: the cumulative exception flags. Input denormal (IDC) is set only
// where flush-to-zero replaces a subnormal input: AArch64 has no flag for a
// subnormal operand otherwise, and underflow (UFC) is raised, untrapped,
// for a tiny result that is inexact, tininess detected before rounding.
inline constexpr std::uint64_t kFpsrInvalidFlag = 0x01;
inline constexpr std::uint64_t kFpsrZeroDivideFlag = 0x02;
inline constexpr std::uint64_t kFpsrOverflowFlag = 0x04;
inline constexpr std::uint64_t kFpsrUnderflowFlag = 0x08;
inline constexpr std::uint64_t kFpsrInexactFlag = 0x10;
inline constexpr std::uint64_t kFpsrInputDenormalFlag = 0x80;
inline constexpr std::uint64_t kFpsrFlags = 0x9F;

} // namespace floating_point
