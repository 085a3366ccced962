// The stepper on a walk that stays inside and on one that leaves on one step
// in ten, and the same inside walk as a plain double-precision loop: what
// the hardware allows for three multiply-adds, two tests and three stores.
#include <math.h>
#include <string.h>

#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "fpu.h"
#include "preloaded_pools.h"
#include "stepper.h"

namespace {

constexpr int64_t kSteps = 1000000;

const std::vector<float> &increments() {
    static const std::vector<float> v = normalSamples(3 * kSteps, 7);
    return v;
}

std::vector<float> &uniforms() {
    static std::vector<float> v = uniformSamples(2 * kSteps, 11);
    return v;
}

struct Point {
    double x, y, z;
};

// Never reached by the inside walk; kept out of line as the stepper's
// re-entry is, so that both loops have the same shape.
__attribute__((noinline)) Point plainReenter(double radius) { return Point{0, 0, radius * 0}; }

void plainWalk(float *trajectory, float x0, float y0, float z0, float sigma, float radius,
               float length, int64_t n) {
    const double s = sigma, r = radius, r2 = r * r, h = length * 0.5;
    double x = x0, y = y0, z = z0;
    for (float *col = trajectory, *end = trajectory + 3 * n; col != end; col += 3) {
        x += s * col[0];
        y += s * col[1];
        z += s * col[2];
        if (__builtin_expect(x * x + y * y > r2 || fabs(z) > h, 0)) {
            const Point p = plainReenter(r);
            x = p.x;
            y = p.y;
            z = p.z;
        }
        col[0] = static_cast<float>(x);
        col[1] = static_cast<float>(y);
        col[2] = static_cast<float>(z);
    }
}

// What extended precision itself allows: the same three multiply-adds and
// three stores per step at extended precision, with no test at all.
void x87Floor(float *trajectory, float x0, float y0, float z0, float sigma, float, float,
              int64_t n) {
    const long double s = sigma;
    long double x = x0, y = y0, z = z0;
    for (float *col = trajectory, *end = trajectory + 3 * n; col != end; col += 3) {
        x += s * col[0];
        y += s * col[1];
        z += s * col[2];
        storeSingle(col + 0, x);
        storeSingle(col + 1, y);
        storeSingle(col + 2, z);
    }
}

using Walker = void (*)(float *, float, float, float, float, float, float, int64_t);

void stepper(float *t, float x0, float y0, float z0, float s, float r, float h, int64_t n) {
    simulateTrajectory(t, x0, y0, z0, s, r, h, static_cast<int32_t>(n));
}

// One walk of n steps on a fresh copy of the increments; returns the
// uniform samples it drew.
size_t walkOnce(Walker walker, std::vector<float> &work, float sigma, float radius, float length,
                int64_t n, double *seconds) {
    memcpy(work.data(), increments().data(), 3 * n * sizeof(float));
    preload(&uniformPool, uniforms());
    const auto t0 = std::chrono::steady_clock::now();
    walker(work.data(), 0, 0, 0, sigma, radius, length, n);
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
    if (seconds) *seconds = std::chrono::duration<double>(t1 - t0).count();
    return samplesDrawn(&uniformPool, uniforms());
}

// sigma for which a walk in R = 1, H = 2 leaves on one step in ten.
float sigmaForExitShare(double share) {
    static std::vector<float> work(3 * kSteps);
    const int64_t n = 200000;
    double lo = log(1e-3), hi = log(10.0);
    for (int i = 0; i < 30; ++i) {
        const double mid = 0.5 * (lo + hi);
        const double exits = walkOnce(stepper, work, static_cast<float>(exp(mid)), 1, 2, n, nullptr) / 3.0;
        (exits / n < share ? lo : hi) = mid;
    }
    return static_cast<float>(exp(0.5 * (lo + hi)));
}

void runWalk(benchmark::State &state, Walker walker, float sigma, float radius, float length) {
    std::vector<float> work(3 * kSteps);
    size_t drawn = 0;
    for (auto _ : state) {
        double seconds;
        drawn = walkOnce(walker, work, sigma, radius, length, kSteps, &seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["steps"] = kSteps;
    state.counters["exit_share"] = drawn / 3.0 / kSteps;
}

// Inside: sigma = 1 in a cylinder a thousand times wider than the walk.
void BM_StepperInside(benchmark::State &s) { runWalk(s, stepper, 1, 1e6f, 2e6f); }
void BM_PlainLoopInside(benchmark::State &s) { runWalk(s, plainWalk, 1, 1e6f, 2e6f); }
void BM_X87FloorInside(benchmark::State &s) { runWalk(s, x87Floor, 1, 1e6f, 2e6f); }
// The Octave benchmarks' rarely left cylinder: sigma = 1e-3 in R = 1, H = 2.
void BM_StepperRareExits(benchmark::State &s) { runWalk(s, stepper, 1e-3f, 1, 2); }
void BM_StepperExitsOneInTen(benchmark::State &s) {
    static const float sigma = sigmaForExitShare(0.1);
    runWalk(s, stepper, sigma, 1, 2);
    s.counters["sigma"] = sigma;
}

}  // namespace

BENCHMARK(BM_StepperInside)->UseManualTime();
BENCHMARK(BM_PlainLoopInside)->UseManualTime();
BENCHMARK(BM_X87FloorInside)->UseManualTime();
BENCHMARK(BM_StepperRareExits)->UseManualTime();
BENCHMARK(BM_StepperExitsOneInTen)->UseManualTime();
