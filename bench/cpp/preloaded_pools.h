// The pools preloaded with long runs of samples made here, so that a timed
// loop never reaches the host: what remains is the deliverables' own cost.
#ifndef BENCH_PRELOADED_POOLS_H
#define BENCH_PRELOADED_POOLS_H

#include <stddef.h>

#include <vector>

#include "pools.h"

// Uniform samples k * 2^-24 in (0, 1) and standard normal samples, from
// fixed seeds.
std::vector<float> uniformSamples(size_t n, unsigned seed);
std::vector<float> normalSamples(size_t n, unsigned seed);

// Points the pool at all of `samples`; it hands them out from the end as a
// fetched block is. Call again before each timed run.
void preload(RandomPool *pool, std::vector<float> &samples);

// Samples handed out since the last preload; aborts if the pool ran dry,
// which would have called the host.
size_t samplesDrawn(const RandomPool *pool, const std::vector<float> &samples);

#endif
