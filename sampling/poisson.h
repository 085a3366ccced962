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

// The quiet NaN with bit pattern 0xFFC00000, answered for negative rates.
inline float negativeRateResult() {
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
    if (rate < 0) return negativeRateResult();
    if (rate < kPoissonThreshold) {
        int32_t k = -1;
        long double sum = rate;
        do {
            sum += nextLogUniform();
            ++k;
        } while (sum > 0);
        return k;
    }
    const long double root = sqrtExtended(rate);
    const long double x = rate + root * nextNormal();
    return roundTowardZero(x);
}

#endif
