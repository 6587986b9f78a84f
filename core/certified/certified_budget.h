#pragma once
// The constants of the certified steps (certified_lanes.h) and the formulas
// they enter, in one place: the machine-checked error budget is written
// from this header, so a change to any formula below changes its comment
// here in the same commit.
//
// Setting. A block of kBlockSteps full steps inside one abscissa binade
// with its constant increment D (constant_run.h): abscissae x_j = x_s + j*D
// exactly, j = 0 ... kBlockSteps, all in [-kFarthestAbscissa,
// -kNearestAbscissa]. The plain walk's step j (j >= 1) adds
//   t_j = ((f_(j-1) + f_j) * eps) * 0.5,  f_j = E(a_j) * F,
//   a_j = RN(x_j * x_j) * -0.5 (exact halving),  E = exponential.h,
// F = kDensityFactor, eps = the integration step; every operation rounded
// to nearest. E(a) = exp(a) (1 + theta), |theta| < 2^-52 (fdlibm's error
// below one ulp).
//
// The sum in whole ulps. s in [2^e, 2^(e+1)), u = 2^(e-52). C = RN(eps *
// 0.5) * 2^(52-e), a power-of-two scaling, exactly eps / (2u). t_j / u is
// the step's addition in ulps of s.
//
// Anchor, once a block. x_A = x_s + kAnchorStep * D (exact, an abscissa of
// the block), so |x_j - x_A| <= kAnchorStep * D for j = 0 ... kBlockSteps.
//   G ~ exp(-x_A^2 / 2) F RN(eps / 2) in double-double, by the Gaussian
//   chain of the run:
//     G_0 = (exp_dd(-x_A0^2 / 2) * F) * RN(eps / 2), Q_0 = exp_dd(-x_A0 H -
//     H^2 / 2), c = exp_dd(-H^2), H = kBlockSteps * D (exact);
//     G_(b+1) = G_b * Q_b, Q_(b+1) = Q_b * c (double-double products),
//     for the first K blocks (K the lanes of the path), then K chains in
//     lanes, each K blocks a step: R_0 = Q_0 ... Q_(K-1), R_l = R_(l-1) c^K,
//     G_(b+K) = G_b * R_b, R_(b+K) = R_b * c^(K^2) (c's powers by
//     squarings).
//   e_A = fma(x_A, x_A, -RN(x_A^2)) (exact: x_A^2 = RN(x_A^2) + e_A);
//   exp(a_A) F RN(eps / 2) = G exp(e_A / 2) ~ A = Gh + RN(Gl + RN(Gh e_A /
//   2)) as a fast two-sum (the omitted (e_A/2)^2/2 and Gl e_A / 2 below
//   2^-94 relative, the two roundings below 2^-99: correction.g);
//   (Ah, Al) = A * 2^(52-e), a power of two: A F C with C = RN(eps * 0.5) *
//   2^(52-e); h_A = RN(x_A^2) * 0.5.
//   Anchor relative error |(Ah + Al) / (exp(a_A) F C) - 1| <= kAnchorError:
//   G_b = G_0 Q_0^b c^(b(b-1)/2) carries exp_dd's error (below 2^-86 each,
//   double_double.h) about 1 + b + b(b-1)/2 times, and the errors of about
//   as many products (7u^2 each). A run has at most 1 563 blocks (the
//   longest, |x| in [4, 8), 400 000 steps), so the chain's error is below
//   (2^-86 + 7u^2) (1 + 2^11 + 2^21) < 2^-64.9, whichever the lanes
//   (chain.sollya counts each product for 2, 4, 8 and 16 lanes); G_0's two
//   products by a double and the correction add little more.
// Per step (lanes; the only fmas of the walk are these):
//   q   = RN(x_j * x_j)                  the exponential's own square
//   y   = fma(q, -0.5, h_A)              = a_j - a_A exactly (both halves
//                                         of squares within a factor 2:
//                                         Sterbenz), |y| <= kLargestY
//   y2  = RN(y * y)
//   l   = fma(y, kExpm1C3, kExpm1C2)
//   h   = fma(y, kExpm1C5, kExpm1C4)
//   h   = fma(y2, kExpm1C6, h)
//   p   = fma(y2, h, l)                  ~ C2 + C3 y + C4 y^2 + C5 y^3 + C6 y^4
//   P   = fma(y2, p, y)                  ~ expm1(y), degree kExpm1Degree
//   g   = fma(Ah, P, Al)
//   v_j = RN(Ah + g)                     ~ f_j * C = exp(a_j) F C
//   w_j = RN(v_(j-1) + v_j)              ~ t_j / u
//   m_j = RN_int(w_j), d_j = w_j - m_j (exact).
// (The lanes evaluate q to P on values scaled by powers of two, from x_j /
// 2: q / 4, y / 2 = h_A / 2 - q / 4 (a subtraction, exact as y is), y2 / 4,
// 2 l, 8 h, 2 p, P / 2 with the coefficients scaled alike, and g =
// fma(2 Ah, P / 2, Al): each value the one above times its power of two,
// bit for bit, since none is subnormal; certified_lanes.h.)
// alpha: the relative error of v_j against exp(a_j) F C before its last
// rounding RN(Ah + g): the truncation of the polynomial (Taylor, degree 6,
// < 2^-56.8 for the |y| <= 0.01216 the walk reaches, < 2^-56.77 over all of
// |y| <= kLargestY) and the roundings of y2, l, h, p, P and g;
// alpha <= kApproximationError, and the anchor's kAnchorError adds to it.
//
// The bound. |t_j / u - w_j| <= kDelta * W, where W >= every w_j and
// every t_j / u of the block:
//   plain walk after E: RN(E F), RN(f + f), RN(. * eps): 3 * 2^-53, with
//   theta's 2^-52; ours: alpha, the anchor's, RN(Ah + g), RN(v + v): alpha
//   + kAnchorError + 2 * 2^-53; first order 7 * 2^-53 + alpha +
//   kAnchorError < 2^-50 (7/8 + 2^-6.2) < kDelta, the rest of second order
//   (< 2^-100).
//   W = RN(RN(2 * Ah) * kLargestWFactor), kLargestWFactor >= exp(kLargestY)
//   with room for the roundings of Ah and of the product.
// Certification of a group of kGroupSteps steps:
//   threshold = RN(kHalfLessMargin - RN(kDelta * W)),
//   certified iff max_j |d_j| < threshold.
// Then |t_j/u - m_j| < 0.5 - 2^-30 + 2^-54 < 0.5: m_j = RN_int(t_j / u) and
// t_j / u is no tie, so RN(s + t_j) = s + m_j u while the sum stays in its
// binade.
// A block is tried only where W <= kLargestW (so that every m_j and the sum
// M of the block's m_j are exact in binary64: kBlockSteps * (kLargestW + 1)
// < 2^53) and is committed, s's pattern plus M, only where M <= 2^53 - 1 -
// sig(s) (sig(s): s's significand with its leading bit): every partial sum
// stays below 2^(e+1) - u/2. Two sums (a late start) in one binade share u
// and every m; the block adds M to each, with that test for each.

#include <cstdint>
#include <iterator>

namespace utrapeze::certified {

// Steps a group (the certification unit) and a block (one anchor).
inline constexpr int kGroupSteps = 32;
inline constexpr int kBlockGroups = 8;
inline constexpr int kBlockSteps = kGroupSteps * kBlockGroups;
// The anchor's step in its block: the middle.
inline constexpr int kAnchorStep = kBlockSteps / 2;

// The |x| range of certified steps: farther out than kFarthestAbscissa the
// bound on |y| (and on W) does not hold. Nearer 0 the Sterbenz condition of
// y needs |x_j| / |x_A| in [1/sqrt(2), sqrt(2)]: with every |x_j| of the
// block >= kNearestAbscissa, |x_A| >= kNearestAbscissa + kAnchorStep * D
// and |x_j - x_A| <= kAnchorStep * D <= 0.00129, so the ratio lies in
// [1 - 0.00129/0.00519, 1 + 0.00129/0.00519] = [0.75, 1.25]. (2^-9 would
// not do: 0.60.)
inline constexpr double kFarthestAbscissa = 9.5;
inline constexpr double kNearestAbscissa = 0x1p-8;

// |y| = |x_j^2 - x_A^2| / 2 + roundings <= kAnchorStep * D * 2 *
// kFarthestAbscissa / 2 + 2^-45 with D <= eps + 2^-50: 0.01216 < kLargestY.
inline constexpr double kLargestY = 0x1.9p-7; // 0.01220703125
static_assert(kAnchorStep * (1e-5 + 0x1p-50) * kFarthestAbscissa + 0x1p-45 < kLargestY);

// The polynomial ~ expm1(y) = y + y^2 (C2 + y (C3 + y (C4 + y (C5 + y C6)))):
// Taylor coefficients 1/2, 1/6, 1/24, 1/120, 1/720 rounded to nearest, C2
// first; its degree is the table's (the term y's coefficient 1 is not in
// it).
inline constexpr double kExpm1Coefficients[] = {0x1p-1, 0x1.5555555555555p-3, 0x1.5555555555555p-5,
                                                0x1.1111111111111p-7, 0x1.6c16c16c16c17p-10};
inline constexpr int kExpm1Degree = 1 + static_cast<int>(std::size(kExpm1Coefficients));
inline constexpr double kExpm1C2 = kExpm1Coefficients[0];
inline constexpr double kExpm1C3 = kExpm1Coefficients[1];
inline constexpr double kExpm1C4 = kExpm1Coefficients[2];
inline constexpr double kExpm1C5 = kExpm1Coefficients[3];
inline constexpr double kExpm1C6 = kExpm1Coefficients[4];
// approximate_densities (certified_lanes.h) evaluates this degree, fma by fma.
static_assert(kExpm1Degree == 6);

// Relative error bounds the code relies on (see above).
inline constexpr double kAnchorError = 0x1p-64;
// Holds over all of |y| <= kLargestY, not only the |y| the walk reaches.
inline constexpr double kApproximationError = 0x1.cp-57; // 2^-56.19
inline constexpr double kDelta = 0x1.c8p-51; // 2^-50 * 0.890625
static_assert(7 * 0x1p-53 + kApproximationError + kAnchorError < kDelta);

// The acceptance threshold's constant part and W's factor.
inline constexpr double kHalfLessMargin = 0x1.fffffffp-2; // 0.5 - 2^-30
inline constexpr double kLargestWFactor = 0x1.034p0;      // >= exp(kLargestY) = 1.0122818...
// exp(y) < 1 + y + y^2/2 + y^3/6 / (1 - y) for 0 < y < 1.
static_assert(kLargestWFactor > 1 + kLargestY + kLargestY * kLargestY / 2 +
                                    kLargestY * kLargestY * kLargestY / 6 / (1 - kLargestY));
// Blocks are certified only while every w is at most this.
inline constexpr double kLargestW = 0x1p44;
static_assert(kBlockSteps * (kLargestW + 1.0) < 0x1p53);

// The first steps of a walk are taken exactly: while the sum is small it
// crosses binades often and W exceeds kLargestW.
inline constexpr std::int64_t kExactStartSteps = 1024;

} // namespace utrapeze::certified
