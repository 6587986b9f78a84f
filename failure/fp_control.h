#pragma once
#include <cstdint>

// Floating-point control of the probe programs: invalid operation, division
// by zero and overflow trap; denormal, underflow and precision are masked.
inline constexpr std::uint16_t probe_x87_control_word = 0x1332;
inline constexpr std::uint32_t probe_mxcsr = 0x1900;

// Reinitialises the x87 unit and loads both control words.
void reset_fp_control();
