/*
 * Makes repeatable sample vectors and lends their storage to a pool, whose remaining count later
 * gives the number drawn; the vector must outlive that use and keep its size.
 */
#include "preloaded_pools.h"

#include <stdio.h>
#include <stdlib.h>

#include <random>

std::vector<float> uniformSamples(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::vector<float> v(n);
    for (float &u : v) {
        uint32_t k;
        // The top 24 bits convert to float exactly, so the largest, 2^24 - 1, gives 1 - 2^-24 and
        // never rounds up to 1; zero is redrawn.
        do k = g() >> 8; while (k == 0);
        u = static_cast<float>(k) * 0x1p-24f;
    }
    return v;
}

std::vector<float> normalSamples(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::normal_distribution<float> normal;
    std::vector<float> v(n);
    for (float &x : v) x = normal(g);
    return v;
}

void preload(RandomPool *pool, std::vector<float> &samples) {
    *pool = RandomPool{nullptr, static_cast<int32_t>(samples.size()), samples.data()};
}

size_t samplesDrawn(const RandomPool *pool, const std::vector<float> &samples) {
    // An exactly emptied pool aborts too, so preload at least one sample more than the run draws.
    if (pool->remaining <= 0) {
        fprintf(stderr, "benchmark: a preloaded pool ran dry\n");
        abort();
    }
    return samples.size() - static_cast<size_t>(pool->remaining);
}
