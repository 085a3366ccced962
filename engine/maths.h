// The engine's own exp, log and sine/cosine: the same bits on every build
// (no libm in the hot path), from IEEE double arithmetic alone. Round to
// nearest, no contraction (cmake/flags.cmake), so the Linux and Windows
// builds give the same results.
//
// Error bounds (tested in tests/unit/engine_test.cpp against long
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

// Lanes: GCC's vectors of 2 to 32 doubles, and of their bits, for the
// batches of normals.cpp. Every function below is a template over a double
// or such a vector, written with operators alone (no branch, no
// conversion, choices made on bits), so that a vector runs the very
// operations of the scalar in each lane and gives the same bits. (They
// take vectors by reference: by value, a 64-byte vector in code built for
// SSE2 draws the compiler's note on calling conventions, though every
// call is inlined.)
template <int W> struct Lanes;
template <> struct Lanes<2> {
    typedef double D __attribute__((vector_size(16)));
    typedef uint64_t U __attribute__((vector_size(16)));
};
template <> struct Lanes<4> {
    typedef double D __attribute__((vector_size(32)));
    typedef uint64_t U __attribute__((vector_size(32)));
};
template <> struct Lanes<8> {
    typedef double D __attribute__((vector_size(64)));
    typedef uint64_t U __attribute__((vector_size(64)));
};
// Wider than any register: the compiler runs them as several registers'
// worth, interleaved, which hides the latency of a long chain.
template <> struct Lanes<16> {
    typedef double D __attribute__((vector_size(128)));
    typedef uint64_t U __attribute__((vector_size(128)));
};
template <> struct Lanes<32> {
    typedef double D __attribute__((vector_size(256)));
    typedef uint64_t U __attribute__((vector_size(256)));
};

// The bits of a double or a vector of doubles, and the doubles of bits.
template <class D> struct LaneBits {
    typedef uint64_t U;
};
template <class U> struct LaneDoubles {
    typedef double D;
};
// clang-format off
template <> struct LaneBits<Lanes<2>::D> { typedef Lanes<2>::U U; };
template <> struct LaneBits<Lanes<4>::D> { typedef Lanes<4>::U U; };
template <> struct LaneBits<Lanes<8>::D> { typedef Lanes<8>::U U; };
template <> struct LaneDoubles<Lanes<2>::U> { typedef Lanes<2>::D D; };
template <> struct LaneDoubles<Lanes<4>::U> { typedef Lanes<4>::D D; };
template <> struct LaneBits<Lanes<16>::D> { typedef Lanes<16>::U U; };
template <> struct LaneBits<Lanes<32>::D> { typedef Lanes<32>::U U; };
template <> struct LaneDoubles<Lanes<8>::U> { typedef Lanes<8>::D D; };
template <> struct LaneDoubles<Lanes<16>::U> { typedef Lanes<16>::D D; };
template <> struct LaneDoubles<Lanes<32>::U> { typedef Lanes<32>::D D; };
// clang-format on
template <class D> using BitsOf = typename LaneBits<D>::U;

template <class D> inline __attribute__((always_inline)) BitsOf<D> bitsOf(const D &x) {
    BitsOf<D> b;
    memcpy(&b, &x, sizeof b);
    return b;
}

template <class U> inline __attribute__((always_inline)) typename LaneDoubles<U>::D fromBits(const U &b) {
    typename LaneDoubles<U>::D x;
    static_assert(sizeof x == sizeof b, "64-bit lanes");
    memcpy(&x, &b, sizeof x);
    return x;
}

// The nearest whole number of |x| < 2^51, as a double (ties to even), by
// the rounding of an addition: no libm and no rounding-mode change.
template <class D> inline __attribute__((always_inline)) D roundToWhole(const D &x) {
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
template <class D> inline __attribute__((always_inline)) D expOf(const D &x) {
    typedef BitsOf<D> U;
    // Clamped, computed, then chosen on bits. low: x < -708; high: x > 709.
    const U low = 0 - (bitsOf(x + 708.0) >> 63), high = 0 - (bitsOf(709.0 - x) >> 63);
    const U inside = ~(low | high);
    const D xc = fromBits((bitsOf(-708.0) & low) | (bitsOf(709.0) & high) | (bitsOf(x) & inside));
    const double shift = 6755399441055744.0;  // 1.5 * 2^52
    const D shifted = xc * kLog2e + shift;
    const D k = shifted - shift;  // round(x / ln 2)
    const D r = (xc - k * kLn2Hi) - k * kLn2Lo;
    D p = r * (1.0 / 6227020800.0) + 1.0 / 479001600.0;  // 1/13!, 1/12!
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
    const D e = 1.0 + (r + r * r * p);
    // k as an integer from the shifted sum's bits (the same exponent, so
    // the difference of the bits is k); -1021 <= k <= 1023 here, so 2^k
    // is a normal double.
    const U kb = bitsOf(shifted) - bitsOf(shift);
    const D y = e * fromBits((kb + 1023) << 52);
    return fromBits((0x7FF0000000000000ULL & high) | (bitsOf(y) & inside));
}

// log(x) for positive normal x: x = 2^e m with m in [sqrt(1/2), sqrt(2)),
// log m = 2 atanh(s), s = (m-1)/(m+1), |s| <= 0.1716, by its series to
// s^25 (the first term left out is below 2^-60 of the sum).
template <class D> inline __attribute__((always_inline)) D logOf(const D &x) {
    typedef BitsOf<D> U;
    U b = bitsOf(x);
    // The exponent field as a double, from bits (2^52 + field, less 2^52).
    const D field = fromBits(0x4330000000000000ULL | (b >> 52)) - 0x1p52;
    b = (b & 0x000FFFFFFFFFFFFFULL) | 0x3FF0000000000000ULL;  // m in [1, 2)
    const D m1 = fromBits(b);
    // m1 > sqrt(2) as the sign of sqrt(2) - m1 (exact in sign), halving m1
    // and raising the exponent by integer arithmetic.
    const U big = bitsOf(1.4142135623730951 - m1) >> 63;
    const D m = m1 * fromBits(0x3FF0000000000000ULL - (big << 52));  // exact
    const D ed = (field - 1023.0) + (fromBits(0x4330000000000000ULL | big) - 0x1p52);
    const D f = m - 1.0;  // exact (Sterbenz)
    const D s = f / (2.0 + f);
    const D s2 = s * s;
    D p = s2 * (1.0 / 25) + 1.0 / 23;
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
    const D logm = (f - s * f) + 2.0 * s * (s2 * p);
    return ed * kLn2Hi + (logm + ed * kLn2Lo);
}

// sin(2 pi u) and cos(2 pi u): u reduced exactly to v = u - k/4 with
// |v| <= 1/8, r = 2 pi v (|r| <= pi/4), the Taylor series of sin to r^15
// and of cos to r^16, and the quarter turn k applied by symmetry.
template <class D> inline __attribute__((always_inline)) void sinCosTurns(const D &u, D *sine, D *cosine) {
    typedef BitsOf<D> U;
    const D w = u - roundToWhole(u);  // in [-1/2, 1/2], exact
    // q = round(4w) in -2..2; its value mod 4 is in the low bits of the
    // shifted sum.
    const D shifted = 4.0 * w + 6755399441055744.0;
    const D q = shifted - 6755399441055744.0;
    const D v = w - 0.25 * q;  // exact
    const D r = v * 6.28318530717958647692;
    const D r2 = r * r;
    D sp = r2 * (-1.0 / 1307674368000.0) + 1.0 / 6227020800.0;  // -1/15!, 1/13!
    sp = sp * r2 - 1.0 / 39916800.0;
    sp = sp * r2 + 1.0 / 362880.0;
    sp = sp * r2 - 1.0 / 5040.0;
    sp = sp * r2 + 1.0 / 120.0;
    sp = sp * r2 - 1.0 / 6.0;
    const D s = r + r * (r2 * sp);
    D cp = r2 * (1.0 / 20922789888000.0) - 1.0 / 87178291200.0;  // 1/16!, 1/14!
    cp = cp * r2 + 1.0 / 479001600.0;
    cp = cp * r2 - 1.0 / 3628800.0;
    cp = cp * r2 + 1.0 / 40320.0;
    cp = cp * r2 - 1.0 / 720.0;
    cp = cp * r2 + 1.0 / 24.0;
    const D c = 1.0 - 0.5 * r2 + r2 * (r2 * cp);
    // The quarter turn k: odd k swaps sine and cosine, and the signs
    // follow (a sign bit flipped, exactly as a product by -1).
    const U k = bitsOf(shifted) & 3;
    const U odd = 0 - (k & 1);
    const U a = (bitsOf(c) & odd) | (bitsOf(s) & ~odd), b = (bitsOf(s) & odd) | (bitsOf(c) & ~odd);
    *sine = fromBits(a ^ ((k & 2) << 62));
    *cosine = fromBits(b ^ (((k + 1) & 2) << 62));
}

}  // namespace engine

#endif
