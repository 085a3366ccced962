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

// One count for the rate lambda, at extended precision; NaN and zero rates
// come back unchanged and negative ones as the NaN above, drawing nothing.
inline long double poissonSample(float lambda) {
    const long double rate = lambda;
    if (rate != rate || rate == 0) return rate;
    if (rate < 0) return undefinedCount();
    if (rate < kPoissonThreshold) {
        // A real host's uniforms lie in (0, 1): every logarithm is at most
        // ln(1 - 2^-24), about -5.96e-8, so the sum falls below 0 within
        // 6.1e8 draws and k stays far inside int32. From a user's rand.m, a
        // sample of 1 or more never lowers the sum (the loop would not end,
        // and k would overflow), and a NaN or negative one has no logarithm:
        // any sample whose logarithm is not negative leaves the count
        // undefined.
        int32_t k = -1;
        long double sum = rate;
        do {
            const long double step = nextLogUniform();
            if (!(step < 0)) return undefinedCount();
            sum += step;
            ++k;
        } while (sum > 0);
        return k;
    }
    const long double root = sqrtExtended(rate);
    const long double x = rate + root * nextNormal();
    return roundTowardZero(x);
}

#endif
