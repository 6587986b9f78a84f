#pragma once
// Double-double arithmetic and an accurate exponential of a double-double
// argument, for the anchors of the certified steps (certified_lanes.h): a
// few evaluations a run, so speed does not matter, only the bound.
//
// The exact product error is one fused multiply-add (__builtin_fma): the
// certified steps inline these functions into code built for an instruction
// set with FMA, where it is one instruction; built for another, it is the C
// library's fma, exact too. Every other operation is one rounded binary64
// operation (the numeric flags forbid contraction).
//
// Bounds, relative, u = 2^-53 (Joldes, Muller, Popescu, "Tight and rigorous
// error bounds for basic building blocks of double-word arithmetic", 2017):
// add (AccurateDWPlusDW) <= 3u^2, product of two (DWTimesDW1) <= 7u^2,
// product by a double (DWTimesFP1) <= 1.5u^2 + 4u^3.

namespace utrapeze::lanes {

struct DoubleDouble {
  double high;
  double low; // |low| <= ulp(high) / 2
};

// a + b exactly as high + low (Knuth's TwoSum).
inline DoubleDouble two_sum(double a, double b) {
  const double s = a + b;
  const double b_part = s - a;
  return {s, (a - (s - b_part)) + (b - b_part)};
}

// a + b exactly, for |a| >= |b| (Dekker's Fast2Sum).
inline DoubleDouble fast_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a * b exactly (the product's error by one fma; no underflow in its uses).
inline DoubleDouble two_product(double a, double b) {
  const double p = a * b;
  return {p, __builtin_fma(a, b, -p)};
}

inline DoubleDouble negated(DoubleDouble a) {
  return {-a.high, -a.low};
}

inline DoubleDouble operator+(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = two_sum(a.high, b.high);
  const DoubleDouble t = two_sum(a.low, b.low);
  const DoubleDouble v = fast_two_sum(s.high, s.low + t.high);
  return fast_two_sum(v.high, t.low + v.low);
}

inline DoubleDouble operator*(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = two_product(a.high, b.high);
  return fast_two_sum(p.high, p.low + (a.high * b.low + a.low * b.high));
}

inline DoubleDouble operator*(DoubleDouble a, double b) {
  const DoubleDouble p = two_product(a.high, b);
  return fast_two_sum(p.high, p.low + a.low * b);
}

// a / n for a small positive integer n, to about 2u^2: the quotient's
// remainder by one fma.
inline DoubleDouble divided(DoubleDouble a, double n) {
  const double q = a.high / n;
  const double remainder = __builtin_fma(-q, n, a.high) + a.low;
  return fast_two_sum(q, remainder / n);
}

// 2^k for -1022 <= k <= 1023, from its bits.
inline double power_of_two(int k) {
  return __builtin_bit_cast(double, static_cast<unsigned long long>(k + 1023) << 52);
}

// ln 2 as a double-double: the double nearest, and the double nearest to
// the rest (relative error below 2^-107).
inline constexpr DoubleDouble kLn2Pair{0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};

// exp(a) for |a.high| <= 64 (results normal, far from the underflow limit).
// a = k ln2 + r with k = round(a.high / ln2), |r| <= 0.35 (the product
// k * ln2's high part exact, its error below 64 * 2^-107 absolute); exp(r /
// 2^10) by Taylor's degree 9 in double-double (remainder below (2^-11.5)^10 /
// 10! < 2^-136; each of the 27 operations below 7u^2), then squared ten times
// (each squaring doubles the relative error and adds 7u^2): the result's
// relative error is below 2^10 * 40 * 7u^2 + 2^-99 < 2^-86.
inline DoubleDouble exp_double_double(DoubleDouble a) {
  constexpr double kInvLn2 = 0x1.71547652b82fep0;
  constexpr double kRoundingBias = 0x1.8p52; // x + bias - bias: x rounded to an integer
  const double k = (a.high * kInvLn2 + kRoundingBias) - kRoundingBias;
  DoubleDouble r = a + negated(two_product(k, kLn2Pair.high));
  r = r + negated(two_product(k, kLn2Pair.low));
  r = r * 0x1p-10;
  DoubleDouble e{1.0, 0.0};
  for (int n = 9; n >= 1; --n) {
    e = divided(e * r, static_cast<double>(n)) + DoubleDouble{1.0, 0.0};
  }
  for (int i = 0; i < 10; ++i) {
    e = e * e;
  }
  return e * power_of_two(static_cast<int>(k));
}

} // namespace utrapeze::lanes
