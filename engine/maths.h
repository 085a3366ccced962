// The engine's own exp, log and sine/cosine: the same bits on every build
// (no libm in the hot path), from IEEE double arithmetic alone. Round to
// nearest, no contraction (cmake/flags.cmake), so the Linux and Windows
// builds give the same results.
//
// Error bounds (tested in tests/unit/engine_maths_test.cpp against long
// double references; docs/engine.md says how they follow):
//   expOf(x), -708 <= x <= 709       within 1 ulp (relative 2.3e-16)
//   expOf(x), x < -708               0 (the true value is below 2^-1021)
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
    if (!(x >= -708.0)) return x != x ? x : 0.0;  // NaN stays NaN
    if (x > 709.0) return fromBits(0x7FF0000000000000ULL);
    const double k = roundToWhole(x * kLog2e);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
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
    // -1021 <= k <= 1023 here, so 2^k is a normal double.
    const int64_t n = static_cast<int64_t>(k);
    return e * fromBits(static_cast<uint64_t>(n + 1023) << 52);
}

// log(x) for positive normal x: x = 2^e m with m in [sqrt(1/2), sqrt(2)),
// log m = 2 atanh(s), s = (m-1)/(m+1), |s| <= 0.1716, by its series to
// s^25 (the first term left out is below 2^-60 of the sum).
inline double logOf(double x) {
    uint64_t b = bitsOf(x);
    int64_t e = static_cast<int64_t>(b >> 52) - 1023;
    b = (b & 0x000FFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL;  // m in [1, 2)
    double m = fromBits(b);
    if (m > 1.4142135623730951) {
        m *= 0.5;  // exact
        ++e;
    }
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
    const double ed = static_cast<double>(e);
    return ed * kLn2Hi + (logm + ed * kLn2Lo);
}

// sin(2 pi u) and cos(2 pi u): u reduced exactly to v = u - k/4 with
// |v| <= 1/8, r = 2 pi v (|r| <= pi/4), the Taylor series of sin to r^15
// and of cos to r^16, and the quarter turn k applied by symmetry.
inline void sinCosTurns(double u, double *sine, double *cosine) {
    const double w = u - roundToWhole(u);  // in [-1/2, 1/2], exact
    const double q = roundToWhole(4.0 * w);  // in -2..2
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
    const int k = static_cast<int>(q) & 3;
    switch (k) {
        case 0: *sine = s; *cosine = c; break;
        case 1: *sine = c; *cosine = -s; break;
        case 2: *sine = -s; *cosine = -c; break;
        default: *sine = -c; *cosine = s; break;
    }
}

}  // namespace engine

#endif
