#pragma once
#include <cstdint>

namespace console {

// The bit pattern of the double nearest to significand × 10^exponent, ties to
// even, rounded exactly (also for subnormal results). The result is +0 at or
// below 2^-1075 and +infinity at or above 2^1024 - 2^970; the sign bit is
// never set. Every significand and exponent is accepted.
std::uint64_t decimal_to_binary64_bits(std::uint64_t significand, int exponent);

} // namespace console
