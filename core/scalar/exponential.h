#pragma once
// The natural exponential of binary64, by the classic fdlibm e_exp method:
// argument reduction x = k*ln2 + r with ln2 split into a high and a low part,
// a rational approximation of exp(r) built on a degree-5 polynomial in r*r,
// and scaling by 2^k. Every operation below is one binary64 operation, in the
// order written, so the results are the same on every build (no FMA, no wider
// intermediates). Header-only so that the integration loop can inline it and
// the vector versions can be checked against it.
//
// Its results are fdlibm's bit for bit (pinned against a table from Java's
// StrictMath.exp, which is fdlibm: Exponential.MatchesTheFdlibmReferenceBitForBit),
// so they carry fdlibm's bound: an error below one ulp of exp(x).

#include <bit>
#include <cstdint>

namespace utrapeze {

namespace exp_constants {
inline constexpr double kOverflowThreshold = 7.09782712893383973096e+02;
inline constexpr double kUnderflowThreshold = -7.45133219101941108420e+02;
inline constexpr double kLn2Hi = 6.93147180369123816490e-01;
inline constexpr double kLn2Lo = 1.90821492927058770002e-10;
inline constexpr double kInvLn2 = 1.44269504088896338700e+00;
inline constexpr double kP1 = 1.66666666666666019037e-01;
inline constexpr double kP2 = -2.77777777770155933842e-03;
inline constexpr double kP3 = 6.61375632143793436117e-05;
inline constexpr double kP4 = -1.65339022054652515390e-06;
inline constexpr double kP5 = 4.13813679705723846039e-08;
inline constexpr double kHuge = 1.0e+300;
inline constexpr double kTwoM1000 = 0x1p-1000;

// High 32 bits of |x| that separate the cases of the method.
inline constexpr std::uint32_t kHighLargeArgument = 0x40862E42u; // |x| >= ~709.78
inline constexpr std::uint32_t kHighNonFinite = 0x7FF00000u;
inline constexpr std::uint32_t kHighHalfLn2 = 0x3FD62E42u;       // |x| > 0.5*ln2: reduce
inline constexpr std::uint32_t kHighOneAndHalfLn2 = 0x3FF0A2B2u; // |x| < 1.5*ln2: k = +-1
inline constexpr std::uint32_t kHighTiny = 0x3E300000u;          // |x| < 2^-28
} // namespace exp_constants

// Hides a value from constant folding, so that an operation whose purpose is
// to raise a floating-point exception (overflow, underflow) is executed.
[[gnu::always_inline]] inline double opaque(double value) {
  asm volatile("" : "+x"(value));
  return value;
}

[[gnu::always_inline]] inline double exponential(double x) {
  using namespace exp_constants;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const bool negative = (bits >> 63) != 0;
  const std::uint32_t high = static_cast<std::uint32_t>(bits >> 32) & 0x7FFFFFFFu;

  if (high >= kHighLargeArgument) {
    if (high >= kHighNonFinite) {
      if ((bits & 0x000FFFFFFFFFFFFFu) != 0) {
        return x + x; // NaN
      }
      return negative ? 0.0 : x; // exp(-inf) = 0, exp(+inf) = +inf
    }
    if (x > kOverflowThreshold) {
      return opaque(kHuge) * kHuge; // overflow
    }
    if (x < kUnderflowThreshold) {
      return opaque(kTwoM1000) * kTwoM1000; // silent underflow to +0
    }
  }

  double hi = 0.0;
  double lo = 0.0;
  double r;
  int k;
  if (high > kHighHalfLn2) {
    if (high < kHighOneAndHalfLn2) {
      if (negative) {
        hi = x + kLn2Hi;
        lo = -kLn2Lo;
        k = -1;
      } else {
        hi = x - kLn2Hi;
        lo = kLn2Lo;
        k = 1;
      }
    } else {
      k = static_cast<int>(x * kInvLn2 + (negative ? -0.5 : 0.5));
      const double kd = static_cast<double>(k);
      hi = x - kd * kLn2Hi;
      lo = kd * kLn2Lo;
    }
    r = hi - lo;
  } else if (high < kHighTiny) {
    return 1.0 + x;
  } else {
    k = 0;
    r = x;
  }

  const double t = r * r;
  const double c = r - t * (kP1 + t * (kP2 + t * (kP3 + t * (kP4 + t * kP5))));
  if (k == 0) {
    return 1.0 - ((r * c) / (c - 2.0) - r);
  }
  const double y = 1.0 - ((lo - (r * c) / (2.0 - c)) - hi);
  const std::uint64_t y_bits = std::bit_cast<std::uint64_t>(y);
  if (k >= -1021) {
    return std::bit_cast<double>(y_bits + (static_cast<std::uint64_t>(k) << 52));
  }
  return std::bit_cast<double>(y_bits + (static_cast<std::uint64_t>(k + 1000) << 52)) * kTwoM1000;
}

} // namespace utrapeze
