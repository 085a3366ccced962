// poissonSample per element, in the gateway's loop, for constant rates and a
// mixed array, with preloaded pools; and the floors of its two methods: one
// pooled logarithm per uniform sample, one pooled normal sample per count.
#include <stdio.h>

#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "poisson.h"
#include "preloaded_pools.h"

namespace {

constexpr size_t kRates = 100000;

std::vector<float> &uniforms() {
    static std::vector<float> v = uniformSamples(size_t(1) << 23, 3);
    return v;
}

std::vector<float> &normals() {
    static std::vector<float> v = normalSamples(2 * kRates, 5);
    return v;
}

// Rates spread evenly over [0, 100].
std::vector<float> mixedRates() {
    std::mt19937 g(17);
    std::uniform_real_distribution<float> d(0.0f, 100.0f);
    std::vector<float> v(kRates);
    for (float &r : v) r = d(g);
    return v;
}

// The gateway's loop, out of line as it is in the deliverable: the last
// element first, each count rounded once to single.
__attribute__((noinline)) void drawCounts(const float *lambda, float *counts, size_t n) {
    drawPoissonCounts(lambda, counts, n);
}

void runSampler(benchmark::State &state, const std::vector<float> &rates) {
    std::vector<float> counts(rates.size());
    size_t u = 0, n = 0;
    for (auto _ : state) {
        preload(&uniformPool, uniforms());
        preload(&normalPool, normals());
        drawCounts(rates.data(), counts.data(), rates.size());
        benchmark::ClobberMemory();
        u = samplesDrawn(&uniformPool, uniforms());
        n = samplesDrawn(&normalPool, normals());
    }
    state.counters["elements"] = rates.size();
    state.counters["uniforms_per_element"] = static_cast<double>(u) / rates.size();
    state.counters["normals_per_element"] = static_cast<double>(n) / rates.size();
}

// The counting method's floor: a pooled sample, its logarithm and the sum.
void BM_LogUniformFloor(benchmark::State &state) {
    const size_t draws = 1000000;
    for (auto _ : state) {
        preload(&uniformPool, uniforms());
        long double sum = 0;
        for (size_t i = 0; i < draws; ++i) sum += nextLogUniform();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["draws"] = draws;
}

// The normal approximation's floor: a pooled sample stored as the count.
void BM_NormalDrawFloor(benchmark::State &state) {
    std::vector<float> counts(kRates);
    for (auto _ : state) {
        preload(&normalPool, normals());
        for (size_t i = kRates; i-- > 0;) counts[i] = nextNormal();
        benchmark::ClobberMemory();
    }
    state.counters["elements"] = kRates;
}

// The normal approximation without its final truncation: a pooled sample,
// the extended square root, the product and the sum, rounded to single.
__attribute__((noinline)) void untruncatedCounts(const float *lambda, float *counts, size_t n) {
    for (size_t i = n; i-- > 0;) {
        const long double rate = lambda[i];
        counts[i] = static_cast<float>(rate + sqrtExtended(rate) * nextNormal());
    }
}

void BM_UntruncatedNormalFloor(benchmark::State &state) {
    const std::vector<float> rates(kRates, 100.0f);
    std::vector<float> counts(kRates);
    for (auto _ : state) {
        preload(&normalPool, normals());
        untruncatedCounts(rates.data(), counts.data(), kRates);
        benchmark::ClobberMemory();
    }
    state.counters["elements"] = kRates;
}

const int registered = [] {
    for (float rate : {0.5f, 5.0f, 20.0f, 35.9f, 36.0f, 100.0f, 1e4f}) {
        char name[64];
        snprintf(name, sizeof name, "BM_PoissonSample/rate:%g", rate);
        const std::vector<float> rates(kRates, rate);
        benchmark::RegisterBenchmark(name, [rates](benchmark::State &s) { runSampler(s, rates); });
    }
    const std::vector<float> mixed = mixedRates();
    benchmark::RegisterBenchmark("BM_PoissonSample/rate:mixed",
                                 [mixed](benchmark::State &s) { runSampler(s, mixed); });
    benchmark::RegisterBenchmark("BM_LogUniformFloor", BM_LogUniformFloor);
    benchmark::RegisterBenchmark("BM_NormalDrawFloor", BM_NormalDrawFloor);
    benchmark::RegisterBenchmark("BM_UntruncatedNormalFloor", BM_UntruncatedNormalFloor);
    return 0;
}();

}  // namespace
