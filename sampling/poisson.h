// Approximate Poisson counts from the pooled streams: counting sums of
// logarithms of uniforms below a rate of 36, the normal approximation
// truncated toward zero from 36 on.
#ifndef SAMPLING_POISSON_H
#define SAMPLING_POISSON_H

#include <stdint.h>
#include <string.h>

#include "fpu.h"
#include "pools.h"

constexpr float kPoissonThreshold = 36.0f;

// The quiet NaN with bit pattern 0xFFC00000, answered for negative rates and
// for a count that the host's samples leave undefined.
inline float undefinedCount() {
    const uint32_t bits = 0xFFC00000u;
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

// ln of the next uniform sample, at extended precision.
inline long double nextLogUniform() { return logExtended(nextUniform()); }

// The counting loop: k is the smallest count at which the extended sum
// rate + ln u1 + ... + ln u(k+1), in the caller's rounding mode, is no
// longer positive. Its first samples come from `drawn` (samples the fast
// count below already took from the pool, in order), the rest from the
// pool. A real host's uniforms lie in (0, 1): every logarithm is at most
// ln(1 - 2^-24), about -5.96e-8, so the sum falls below 0 within 6.1e8
// draws and k stays far inside int32. From a user's rand.m, a sample of 1
// or more never lowers the sum (the loop would not end, and k would
// overflow), and a NaN or negative one has no logarithm: any sample whose
// logarithm is not negative leaves the count undefined.
__attribute__((noinline)) inline long double countExactly(long double rate, const float *drawn,
                                                          int32_t drawnCount) {
    int32_t k = -1;
    long double sum = rate;
    do {
        const float u = k + 1 < drawnCount ? drawn[k + 1] : nextUniform();
        const long double step = logExtended(u);
        if (!(step < 0)) return undefinedCount();
        sum += step;
        ++k;
    } while (sum > 0);
    return k;
}

// Fast counting decides the same loop from the running double product P of
// the samples against E = e^-rate (the sum is positive exactly when the
// product is above e^-rate) and replays the loop whenever P lies within
// E (1 +- 2^-40). Outside that band both decide alike:
//  - P: at most 127 roundings of 2^-53 each, relative 1.42e-14. It never
//    underflows: every product before the last is above E(1 - 2^-40) >
//    2e-16, and a sample is at least 2^-149.
//  - E: expNegExtended (below 2^-56) rounded to double (2^-53), and the
//    band's edges rounded once more (2^-53): 2.3e-16 together.
//  So P > E (1 + 2^-40) means prod(u) > e^-rate (1 + 8.9e-13), that is an
//  exact sum S = rate + sum(ln u) > 8.8e-13, and P < E (1 - 2^-40) means
//  S < -8.8e-13. The extended loop's sum differs from S by the errors of
//  its logarithms (FYL2X, documented within one unit, bounded here by a
//  generous 2^-56 relative: sum |ln u| < 36 + 103.3 before it stops, so
//  under 2e-15) and of its additions (2^-64 of |partial sum| <= 104, at
//  most 128 of them: under 7.3e-16), below 3e-15 in all, so its sign is
//  that of S.
// The fast count holds only in the default control setting (the loop's
// own sums round in the caller's mode), and only for samples in (0, 1) and
// counts below 128; anything else is replayed, so the samples consumed are
// always the loop's.
constexpr int32_t kFastCountSamples = 128;
constexpr double kBandBelow = 1 - 0x1p-40, kBandAbove = 1 + 0x1p-40;

// The band of the last rate counted: arrays of one rate compute it once.
struct CountingBand {
    uint32_t rateBits;  // 0 (a rate never counted) until the first count
    double below, above;
};
inline CountingBand countingBand;

__attribute__((noinline)) inline void setCountingBand(float lambda, uint32_t bits) {
    const double e = static_cast<double>(expNegExtended(lambda));
    countingBand = CountingBand{bits, e * kBandBelow, e * kBandAbove};
}

inline long double countFast(float lambda) {
    uint32_t bits;
    memcpy(&bits, &lambda, sizeof bits);
    if (countingBand.rateBits != bits) setCountingBand(lambda, bits);
    const double below = countingBand.below, above = countingBand.above;
    float drawn[kFastCountSamples];
    double product = 1;
    for (int32_t n = 0; n < kFastCountSamples; ++n) {
        const float u = nextUniform();
        drawn[n] = u;
        uint32_t ub;
        memcpy(&ub, &u, sizeof ub);
        if (ub - 1u >= 0x3F7FFFFFu) return countExactly(lambda, drawn, n + 1);  // not in (0, 1)
        product *= u;
        if (product > above) continue;
        if (product < below) return n;
        return countExactly(lambda, drawn, n + 1);
    }
    return countExactly(lambda, drawn, kFastCountSamples);
}

// One count for the rate lambda, at extended precision; NaN and zero rates
// come back unchanged and negative ones as the NaN above, drawing nothing.
inline long double poissonSample(float lambda) {
    const long double rate = lambda;
    if (rate != rate || rate == 0) return rate;
    if (rate < 0) return undefinedCount();
    if (rate < kPoissonThreshold) {
        if (defaultControlInForce()) return countFast(lambda);
        return countExactly(rate, nullptr, 0);
    }
    const long double root = sqrtExtended(rate);
    const long double x = rate + root * nextNormal();
    return roundTowardZero(x);
}

#endif
