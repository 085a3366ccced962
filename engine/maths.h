// The engine's own exp, log and sine/cosine: the same bits on every build
// (no libm in the hot path), from IEEE double arithmetic alone. Round to
// nearest, no contraction (cmake/flags.cmake), so the Linux and Windows
// builds give the same results.
//
// Error bounds (tested in tests/unit/engine_maths_test.cpp against long
// double references; docs/engine.md says how they follow):
//   expOf(x), -708 <= x <= 709       within 1 ulp (relative 2.3e-16)
//   expOf(x), x < -708               0 (the true value is below 2^-1021)
//   expOf(x), x > 709                +Inf (x is never NaN in the engine)
//   logOf(x), x positive and normal  within 2 ulps (relative 4.5e-16)
//   sinCosTurns(u, &s, &c)           sin and cos of 2 pi u within 2^-52
//                                    (2.2e-16) absolute, for |u| < 2^51
#ifndef ENGINE_MATHS_H
#define ENGINE_MATHS_H

#include <stdint.h>
#include <string.h>

namespace engine {

inline uint64_t bitsOf(double x) {
    uint64_t b;
    memcpy(&b, &x, sizeof b);
    return b;
}

inline double fromBits(uint64_t b) {
    double x;
    memcpy(&x, &b, sizeof x);
    return x;
}

// The nearest whole number of |x| < 2^51, as a double (ties to even), by
// the rounding of an addition: no libm and no rounding-mode change.
inline double roundToWhole(double x) {
    const double shift = 6755399441055744.0;  // 1.5 * 2^52
    return (x + shift) - shift;
}

// ln 2 split so that k * kLn2Hi is exact for |k| < 2^11.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kLog2e = 1.44269504088896338700e+00;

// exp(x): x = k ln2 + r with |r| <= ln2/2, exp(r) by its Taylor series to
// r^13 (the first term left out is below 2^-56 of the sum), then 2^k put
// into the exponent.
inline double expOf(double x) {
    // Clamped, computed, then chosen, the choices made on bits (a floating
    // comparison may trap, so the compiler would keep a branch): loops of
    // exps run in vector lanes. low: x < -708; high: x > 709.
    const uint64_t low = 0 - (bitsOf(x + 708.0) >> 63), high = 0 - (bitsOf(709.0 - x) >> 63);
    const uint64_t inside = ~(low | high);
    const double xc = fromBits((bitsOf(-708.0) & low) | (bitsOf(709.0) & high) | (bitsOf(x) & inside));
    const double shift = 6755399441055744.0;  // 1.5 * 2^52
    const double shifted = xc * kLog2e + shift;
    const double k = shifted - shift;  // round(x / ln 2)
    const double r = (xc - k * kLn2Hi) - k * kLn2Lo;
    double p = 1.0 / 6227020800.0;  // 1/13!
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    // 1 + r + r^2 p: the small part first, so that 1 is added last.
    const double e = 1.0 + (r + r * r * p);
    // k as an integer from the shifted sum's bits (the same exponent, so
    // the difference of the bits is k); -1021 <= k <= 1023 here, so 2^k
    // is a normal double.
    const uint64_t kb = bitsOf(shifted) - bitsOf(shift);
    const double y = e * fromBits((kb + 1023) << 52);
    return fromBits((0x7FF0000000000000ULL & high) | (bitsOf(y) & inside));
}

// log(x) for positive normal x: x = 2^e m with m in [sqrt(1/2), sqrt(2)),
// log m = 2 atanh(s), s = (m-1)/(m+1), |s| <= 0.1716, by its series to
// s^25 (the first term left out is below 2^-60 of the sum).
inline double logOf(double x) {
    uint64_t b = bitsOf(x);
    // The exponent field as a double, from bits (2^52 + field, less 2^52):
    // vector lanes have no conversion of 64-bit integers.
    const double field = fromBits(0x4330000000000000ULL | (b >> 52)) - 0x1p52;
    b = (b & 0x000FFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL;  // m in [1, 2)
    const double m1 = fromBits(b);
    // m1 > sqrt(2) as the sign of sqrt(2) - m1 (exact in sign), halving m1
    // and raising the exponent by integer arithmetic: no comparison or
    // branch, which keeps loops of logs in vector lanes.
    const uint64_t big = bitsOf(1.4142135623730951 - m1) >> 63;
    const double m = m1 * fromBits(0x3FF0000000000000ULL - (big << 52));  // exact
    const double ed = (field - 1023.0) + (fromBits(0x4330000000000000ULL | big) - 0x1p52);
    const double f = m - 1.0;  // exact (Sterbenz)
    const double s = f / (2.0 + f);
    const double s2 = s * s;
    double p = 1.0 / 25;
    p = p * s2 + 1.0 / 23;
    p = p * s2 + 1.0 / 21;
    p = p * s2 + 1.0 / 19;
    p = p * s2 + 1.0 / 17;
    p = p * s2 + 1.0 / 15;
    p = p * s2 + 1.0 / 13;
    p = p * s2 + 1.0 / 11;
    p = p * s2 + 1.0 / 9;
    p = p * s2 + 1.0 / 7;
    p = p * s2 + 1.0 / 5;
    p = p * s2 + 1.0 / 3;
    // log m = f - 2s * (f/2 - s^2 p) rearranged: 2s + 2s^3 p, with the
    // large part 2s split as f - s f (exact identity 2s = f - s f).
    const double logm = (f - s * f) + 2.0 * s * (s2 * p);
    return ed * kLn2Hi + (logm + ed * kLn2Lo);
}

// sin(2 pi u) and cos(2 pi u): u reduced exactly to v = u - k/4 with
// |v| <= 1/8, r = 2 pi v (|r| <= pi/4), the Taylor series of sin to r^15
// and of cos to r^16, and the quarter turn k applied by symmetry.
inline void sinCosTurns(double u, double *sine, double *cosine) {
    const double w = u - roundToWhole(u);  // in [-1/2, 1/2], exact
    // q = round(4w) in -2..2; its value mod 4 is in the low bits of the
    // shifted sum (no conversion to an integer, which vector lanes lack).
    const double shifted = 4.0 * w + 6755399441055744.0;
    const double q = shifted - 6755399441055744.0;
    const double v = w - 0.25 * q;           // exact
    const double r = v * 6.28318530717958647692;
    const double r2 = r * r;
    double sp = -1.0 / 1307674368000.0;  // -1/15!
    sp = sp * r2 + 1.0 / 6227020800.0;
    sp = sp * r2 - 1.0 / 39916800.0;
    sp = sp * r2 + 1.0 / 362880.0;
    sp = sp * r2 - 1.0 / 5040.0;
    sp = sp * r2 + 1.0 / 120.0;
    sp = sp * r2 - 1.0 / 6.0;
    const double s = r + r * (r2 * sp);
    double cp = 1.0 / 20922789888000.0;  // 1/16!
    cp = cp * r2 - 1.0 / 87178291200.0;
    cp = cp * r2 + 1.0 / 479001600.0;
    cp = cp * r2 - 1.0 / 3628800.0;
    cp = cp * r2 + 1.0 / 40320.0;
    cp = cp * r2 - 1.0 / 720.0;
    cp = cp * r2 + 1.0 / 24.0;
    const double c = 1.0 - 0.5 * r2 + r2 * (r2 * cp);
    // The quarter turn, by selects (vector lanes take no branches).
    const uint64_t k = bitsOf(shifted) & 3;
    const double a = (k & 1) ? c : s, b = (k & 1) ? s : c;
    *sine = a * ((k & 2) ? -1.0 : 1.0);
    *cosine = b * (((k + 1) & 2) ? -1.0 : 1.0);
}

}  // namespace engine

#endif
