// Pooled uniform and normal sample streams, fetched from the host's rand and
// randn in persistent blocks of 65536 single-precision values and handed out
// from the last element down. Each deliverable links its own copy of the
// state; all of it is zero when the deliverable is loaded.
#ifndef SAMPLING_POOLS_H
#define SAMPLING_POOLS_H

#include <stdint.h>

#include "mexhost.h"

constexpr int32_t kPoolBlockSize = 65536;

struct RandomPool {
    mxArray *block;     // persistent 65536-by-1 single array, or null
    int32_t remaining;  // elements 0 .. remaining-1 are still to be handed out
    float *data;        // the block's element data
};

// The request arguments of every fetch: [65536 1] and "single".
struct PoolRequest {
    mxArray *sizeVector;  // present once the module is initialised
    mxArray *className;
};

extern RandomPool normalPool;
extern RandomPool uniformPool;

void initRandomPools();
void releaseRandomPools();

// Destroys the pool's exhausted block, fetches a fresh one from the host
// function `generator` and returns its last element.
float refillPool(RandomPool *pool, const char *generator);

// Hot path: a decrement, a sign test and a load.
inline float nextSample(RandomPool *pool, const char *generator) {
    const int32_t c = pool->remaining - 1;
    if (__builtin_expect(c >= 0, 1)) {
        pool->remaining = c;
        return pool->data[c];
    }
    return refillPool(pool, generator);
}

inline float nextUniform() { return nextSample(&uniformPool, "rand"); }
inline float nextNormal() { return nextSample(&normalPool, "randn"); }

#endif
