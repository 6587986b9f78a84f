#pragma once
// The x86-64 floating-point control words as this system names them: the
// fields of MXCSR, its power-on value, and the control words the probe
// programs run under. Constants only, portable and without dependencies, so
// that the core, the runtime, the probe programs, the tests and the
// benchmarks all name the same bits.
#include <cstdint>

namespace floating_point {

// MXCSR: the exception flags (bits 0 to 5) ...
inline constexpr std::uint32_t mxcsr_invalid_flag = 0x0001;
inline constexpr std::uint32_t mxcsr_denormal_flag = 0x0002;
inline constexpr std::uint32_t mxcsr_zero_divide_flag = 0x0004;
inline constexpr std::uint32_t mxcsr_overflow_flag = 0x0008;
inline constexpr std::uint32_t mxcsr_underflow_flag = 0x0010;
inline constexpr std::uint32_t mxcsr_precision_flag = 0x0020;
inline constexpr std::uint32_t mxcsr_flags = 0x003F;
// ... denormals-are-zero (bit 6) ...
inline constexpr std::uint32_t mxcsr_denormals_are_zero = 0x0040;
// ... the exception masks (bits 7 to 12; a set bit masks the exception) ...
inline constexpr std::uint32_t mxcsr_invalid_mask = 0x0080;
inline constexpr std::uint32_t mxcsr_denormal_mask = 0x0100;
inline constexpr std::uint32_t mxcsr_zero_divide_mask = 0x0200;
inline constexpr std::uint32_t mxcsr_overflow_mask = 0x0400;
inline constexpr std::uint32_t mxcsr_underflow_mask = 0x0800;
inline constexpr std::uint32_t mxcsr_precision_mask = 0x1000;
inline constexpr std::uint32_t mxcsr_masks = 0x1F80;
// ... the rounding field (bits 13 and 14; 0 is round to nearest) ...
inline constexpr std::uint32_t mxcsr_rounding = 0x6000;
inline constexpr std::uint32_t mxcsr_round_down = 0x2000;
inline constexpr std::uint32_t mxcsr_round_up = 0x4000;
inline constexpr std::uint32_t mxcsr_round_toward_zero = 0x6000;
// ... and flush-to-zero (bit 15).
inline constexpr std::uint32_t mxcsr_flush_to_zero = 0x8000;

// MXCSR at power-on and in a new thread: every exception masked, round to
// nearest, no flush-to-zero, no denormals-are-zero, no flag set.
inline constexpr std::uint32_t mxcsr_power_on = mxcsr_masks;

// The probe programs' MXCSR: invalid operation, division by zero and overflow
// trap; denormal, underflow and precision are masked; round to nearest.
inline constexpr std::uint32_t probe_mxcsr =
    mxcsr_denormal_mask | mxcsr_underflow_mask | mxcsr_precision_mask;
static_assert(probe_mxcsr == 0x1900);

// The probe programs' x87 control word: the same exceptions trap, the others
// are masked (bits 0 to 5), 64-bit precision (bits 8 and 9), round to nearest
// (bits 10 and 11), and bit 12, the obsolete infinity control, set.
inline constexpr std::uint16_t probe_x87_control_word = 0x1332;

} // namespace floating_point
