// Approximate Poisson counts from the pooled streams: counting sums of
// logarithms of uniforms below a rate of 36, the normal approximation
// truncated toward zero from 36 on.
#ifndef SAMPLING_POISSON_H
#define SAMPLING_POISSON_H

#include <stddef.h>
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
// the samples against E = e^-rate: the exact sum S = rate + ln u1 + ... +
// ln un is positive exactly when u1 * ... * un > e^-rate. Wherever P lies
// within E (1 +- 2^-40) the loop is replayed from the same samples instead.
// Outside that band P decides as the loop does:
//  - P: the first product 1 * u1 is exact, the next at most 127 round by
//    2^-53 each: relative 1.42e-14 in all. Every product stays a normal
//    double: the one before the last is above E (1 - 2^-40) > 2.3e-16, and
//    a sample is at least 2^-149, so P > 3e-61.
//  - E: expNegExtended (below 2^-56 relative, see fpu.h) rounded to double
//    (2^-53), each edge of the band rounded once more (2^-53): 2.3e-16.
//  So P > E (1 + 2^-40) gives prod(u) > e^-rate (1 + 2^-40 - 1.5e-14), that
//  is S > 8.9e-13, and P < E (1 - 2^-40) gives S < -8.9e-13.
//  - The loop's sum differs from S by the errors of its logarithms and of
//    its additions. FYL2X is documented within one unit in the last place
//    (2^-63 relative); take 2^-50, 8192 times that. Before the decision,
//    sum |ln u| is below rate + the last sample's |ln u|, 36 + 149 ln 2 =
//    139.3, so the logarithms are off by at most 139.3 * 2^-50 = 1.24e-13.
//    Each partial sum lies in (-103.3, 36] and rounds by 2^-64 of that: at
//    most 128 * 103.3 * 2^-64 = 7.2e-16. Below 1.25e-13 in all, a seventh
//    of 8.9e-13, so every partial sum has the sign of its exact value, and
//    the loop continues and stops where the product does.
// The argument needs the loop's 64-bit significand, samples in (0, 1) and
// at most 128 of them. The fast count also keeps to the default control
// setting: the loop's sums round in the caller's mode, and although the
// bound would hold with directed roundings too (each at most twice as
// large), any other setting replays. The samples consumed are always the
// loop's.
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

// The band of lambda in force for the counts below.
inline void useCountingBand(float lambda) {
    uint32_t bits;
    memcpy(&bits, &lambda, sizeof bits);
    if (countingBand.rateBits != bits) setCountingBand(lambda, bits);
}

// A pool's place as the gateway's loop holds it from count to count (the
// uniform pool's here, the normal pool's in takeNormal below): in
// registers, where reading the pool in memory would make each count wait
// for the store of the one before (a chain through memory). A
// count that takes samples stores the new place to the pool as well (a
// store the loop never reads back), and one that lets the pool take them
// (a replay, a refill) reads the place back, so the pool in memory is
// right whenever a refill can end the call.
struct PoolPlace {
    int32_t left;       // the pool's remaining
    const float *data;  // the pool's data
};

inline PoolPlace placeOf(const RandomPool &pool) { return PoolPlace{pool.remaining, pool.data}; }

// Whether u lies in (0, 1): the patterns of the positive singles below 1
// are 1 .. 0x3F7FFFFF, and every other pattern (zero, one, negatives,
// NaNs) wraps above them once 1 is taken away.
inline bool inOpenUnitInterval(float u) {
    uint32_t bits;
    memcpy(&bits, &u, sizeof bits);
    return bits - 1u < 0x3F7FFFFFu;
}

// One sample of the fast count on the running product: 1 while the product
// stays above the band, 0 once it is below it (the count is decided), -1
// for a replay (a sample not in (0, 1), or the product in the band).
inline int32_t productStep(float u, double &product, double below, double above) {
    if (!inOpenUnitInterval(u)) return -1;
    product *= u;
    if (product > above) return 1;
    return product < below ? 0 : -1;
}

// The rest of a count that reaches the end of the pool's block undecided:
// its first `taken` samples, the block's last, left `product` above the
// band. It goes on through the pool's refill, and since the refill
// destroys the block, the samples are copied to `drawn` on the way for a
// replay.
__attribute__((noinline)) inline void countAcrossBlocks(float lambda, double product, int32_t taken,
                                                        float *count) {
    const double below = countingBand.below, above = countingBand.above;
    float drawn[kFastCountSamples];
    const float *last = uniformPool.data + taken;
    for (int32_t k = 0; k < taken; ++k) drawn[k] = last[-1 - k];
    uniformPool.remaining = 0;
    int32_t n = taken;
    for (; n < kFastCountSamples; ++n) {
        const float u = nextUniform();
        drawn[n] = u;
        const int32_t step = productStep(u, product, below, above);
        if (step > 0) continue;
        if (step == 0) {
            *count = static_cast<float>(n);
            return;
        }
        break;
    }
    const int32_t samples = n < kFastCountSamples ? n + 1 : kFastCountSamples;
    storeSingleLast(count, countExactly(lambda, drawn, samples));
}

// The count of the loop above, for 0 < lambda < 36, in the default control
// setting, stored to *count: a count decided by the product is below 128,
// exact in single, and goes straight from the integer; a replayed one is
// rounded by the x87 unit as every count is. It reads the samples where
// they lie in the pool's block, from the loop's place, and takes them at
// once when the product decides; a replay takes them from the pool itself,
// and a count that reaches the end of the block goes on across the refill.
// The place and the pool are in step on entry and again on return. The
// band of lambda is in force (useCountingBand).
inline void countFast(float lambda, PoolPlace &place, float *count) {
    const double below = countingBand.below, above = countingBand.above;
    const int32_t left = place.left;
    const int32_t inBlock = left < kFastCountSamples ? left : kFastCountSamples;
    const float *next = place.data + left;
    double product = 1;
    int32_t n = 0;
    for (; n < inBlock; ++n) {
        const int32_t step = productStep(next[-1 - n], product, below, above);
        if (step > 0) continue;
        if (step == 0) {
            place.left = left - (n + 1);
            uniformPool.remaining = place.left;
            *count = static_cast<float>(n);
            return;
        }
        break;
    }
    if (n == left && left < kFastCountSamples)
        countAcrossBlocks(lambda, product, left, count);
    else
        storeSingleLast(count, countExactly(lambda, nullptr, 0));  // nothing taken yet
    place = placeOf(uniformPool);
}

// Below a rate of 2, most counts are 0, 1 or 2 and the loop's length is
// unpredictable: countShort decides such a count without a loop or a branch
// on the samples. It reads the next three samples without taking them,
// forms the three products as countFast does (the same multiplications, so
// the same doubles) and counts how many lie above the band (a) and below it
// (b). The products never increase when the samples lie in (0, 1), so with
// a + b = 3 and a < 3, no product among the first a + 1 lies in the band:
// countFast would continue a times and stop at count a, having taken a + 1
// samples, and so does countShort. Otherwise (a sample not in (0, 1), a
// product in the band, a count above 2, a pool with fewer than three
// samples left) it takes nothing and answers false, and countFast counts
// from the same samples. The band of the rate is in force; the place is the
// loop's, and it and the pool stay in step.
constexpr float kShortCountRate = 2.0f;

inline bool countShort(PoolPlace &place, float *count) {
    const int32_t left = place.left;
    if (left < 3) return false;
    const double below = countingBand.below, above = countingBand.above;
    const float *next = place.data + left;
    const float u1 = next[-1], u2 = next[-2], u3 = next[-3];
    const bool inRange = inOpenUnitInterval(u1) & inOpenUnitInterval(u2) & inOpenUnitInterval(u3);
    const double p1 = u1, p2 = p1 * u2, p3 = p2 * u3;
    const int32_t a = (p1 > above) + (p2 > above) + (p3 > above);
    const int32_t b = (p1 < below) + (p2 < below) + (p3 < below);
    if (!(inRange & (a + b == 3) & (a < 3))) return false;
    place.left = left - (a + 1);
    uniformPool.remaining = place.left;
    *count = static_cast<float>(a);
    return true;
}

// The normal approximation for the rate at *rate, 36 or more, with the
// normal sample N at *normal: rate + root * N, root the rate's square root,
// truncated toward zero. For a rate below storeLimit and |N| < 5, x lies
// between root * (root - 5) >= 6 (the root is at least 6) and 2^62 + 5 *
// 2^31, and is truncated by a store through the 8 bytes at scratch;
// storeLimit is 2^62 where the processor has that store, 0 where not. Any
// other x (a NaN N too) is truncated in the truncating control setting.
// The singles go from memory onto the x87 stack. The root is taken anew
// for each element (FSQRT, whose latency the next elements overlap): kept
// in memory from one element to the next, it would be a fixed place read
// by every element (see truncateByStore), and held in an x87 register a
// value of ours on the x87 stack across the loop.
inline long double normalApproximation(const float *rate, const float *normal,
                                       const uint16_t *control, float storeLimit, void *scratch) {
    uint32_t bits;
    memcpy(&bits, normal, sizeof bits);
    const long double x = loadSingle(rate) + sqrtExtended(loadSingle(rate)) * loadSingle(normal);
    if (__builtin_expect(*rate < storeLimit && (bits & 0x7FFFFFFFu) < 0x40A00000u, 1))  // |N| < 5
        return truncateByStore(x, scratch);
    return roundTowardZeroThen(x, control);
}

// The next normal sample's place, taken from a place of the normal pool
// (the loop's, held in registers), for a load from memory straight into the
// x87 unit. Each take stores the new count to the pool as well (a store the
// loop never reads back), so the pool in memory is right whenever a refill
// of either pool can end the call; an empty place refills the pool and
// takes up its new block.
inline const float *takeNormal(PoolPlace &place) {
    const int32_t c = place.left - 1;
    if (__builtin_expect(c >= 0, 1)) {
        place.left = c;
        normalPool.remaining = c;
        return place.data + c;
    }
    refillPool(&normalPool, "randn");
    place = placeOf(normalPool);
    return place.data + place.left;
}

// One count for the rate at *rate, at extended precision, by poisdraw's
// two methods (the counting loop itself below 36); NaN and zero rates come
// back unchanged and negative ones as the NaN above, drawing nothing. The
// classes of rates are disjoint, so the normal approximation's test comes
// first, one comparison on that path; the tests run on the single rate, in
// SSE, so that no constant of theirs is loaded onto the x87 stack.
inline long double poissonSample(const float *rate, const uint16_t *control, float storeLimit,
                                 void *scratch) {
    const float lambda = *rate;
    if (lambda >= kPoissonThreshold) {
        PoolPlace normals = placeOf(normalPool);
        return normalApproximation(rate, takeNormal(normals), control, storeLimit, scratch);
    }
    if (lambda != lambda || lambda == 0) return lambda;
    if (lambda < 0) return undefinedCount();
    return countExactly(lambda, nullptr, 0);
}

// counts[i] = the count for rates[i], rounded once to single by the x87 unit
// (the caller's rounding mode), from the last element to the first: the
// counts of poissonSample, those below 36 by the fast count (countShort,
// then countFast) when the default control setting is in force. That
// setting stays as it is throughout (the truncation and the pools' refills
// put it back), so it is tested once. Every memory access of an element's
// normal approximation moves with the element: the truncation's 8 bytes are
// two elements of counts that do not hold their counts yet (i - 1 and i
// when i is odd, i - 2 and i - 1 when it is even; element 0, the last,
// uses a local), and the pools' places are held in registers.
inline void drawPoissonCounts(const float *rates, float *counts, size_t n) {
    const bool fastCounting = defaultControlInForce();
    const float storeLimit = hasTruncatingStore() ? 0x1p62f : 0.0f;
    const uint16_t control = x87ControlWord();
    int64_t scratchOfFirst;
    PoolPlace place = placeOf(uniformPool);
    PoolPlace normals = placeOf(normalPool);
    for (size_t i = n; i-- > 0;) {
        const float lambda = rates[i];
        if (fastCounting && lambda > 0 && lambda < kPoissonThreshold) {
            useCountingBand(lambda);
            if (!(lambda < kShortCountRate && countShort(place, counts + i)))
                countFast(lambda, place, counts + i);
            continue;
        }
        // Formed here for both paths below: formed inside the next branch, the
        // compiler kept counts on the stack and read it back for every element.
        void *scratch = i > 0 ? static_cast<void *>(counts + ((i - 1) & ~size_t{1})) : &scratchOfFirst;
        if (lambda >= kPoissonThreshold) {
            storeSingleLast(counts + i, normalApproximation(rates + i, takeNormal(normals), &control,
                                                            storeLimit, scratch));
            continue;
        }
        // Zeros, NaNs and negative rates, and without the default setting the
        // rates below 36: no uniform is taken here while the place is in use
        // (without the default setting it is not used at all).
        storeSingleLast(counts + i, poissonSample(rates + i, &control, storeLimit, scratch));
    }
}

#endif
