// The native engine's core on the simulator benchmark's work (R = 1, H =
// 4.5, dt = 4 us, D = 400 um^2/s, 3e5 counts/s, Gaussian 0.25 x 0.75 um,
// counts per step): one molecule over 8 blocks of steps, and the floor,
// the engine's normals alone (3 a step) drawn as the walk draws them, a
// chunk of 256 steps at a time into a buffer that stays in cache. Both per
// molecule-step (counter "steps"), in the lanes the processor allows.
#include <math.h>

#include <vector>

#include <benchmark/benchmark.h>

#include "simulate.h"

namespace {

constexpr int64_t kSteps = 8 * engine::kBlockSteps;

void BM_EngineNormals(benchmark::State &state) {
    std::vector<double> buffer(3 * 256 + 4);
    uint32_t block = 0;
    for (auto _ : state) {
        for (int64_t b = 0; b < 8; ++b, ++block) {
            for (int64_t c = 0; c < engine::kBlockSteps; c += 256) {
                const int64_t pair = 3 * c / 2, skip = 3 * c - 2 * pair;
                engine::walkNormals(engine::Key{1, 1}, block, static_cast<uint64_t>(pair), (skip + 3 * 256 + 1) / 2,
                                    buffer.data());
                benchmark::DoNotOptimize(buffer.data());
            }
        }
    }
    state.counters["steps"] = kSteps;
    state.counters["lanes"] = engine::vectorLanes();
}

void BM_EngineMolecule(benchmark::State &state) {
    engine::Experiment ex;
    ex.seed = 1;
    ex.radius = 1;
    ex.length = 4.5;
    ex.step = 4e-6;
    ex.profile.kind = engine::kGaussian3d;
    ex.profile.a = 2 / (0.25 * 0.25);
    ex.profile.c = 2 / (0.75 * 0.75);
    engine::Molecule m;
    m.index = 1;
    m.sigma = sqrt(2 * 400 * ex.step);
    m.rate = 3e5 * ex.step;
    engine::Tally t;
    t.bins = kSteps;
    engine::MoleculeState s = engine::startState(ex, m);
    int64_t first = 0;
    for (auto _ : state) {
        t.firstBin = first;
        t.counts.assign(kSteps, 0.0);
        engine::simulateMolecule(ex, m, s, first, first + kSteps, t);
        first += kSteps;
        benchmark::DoNotOptimize(t.counts.data());
    }
    state.counters["steps"] = kSteps;
}

// The same molecule in two channels, at E = 0.5 (arg 0) or as two FRET
// states (E = 0.2 and 0.8, the same brightness) switching at 10^4 /s each
// way (arg 1), or at 10^-3 /s (arg 2: the states' cost without changes,
// that of the re-entries' draws of a state and of the two passes, states
// then photons).
void BM_EngineTwoChannels(benchmark::State &state) {
    engine::Experiment ex;
    ex.seed = 1;
    ex.radius = 1;
    ex.length = 4.5;
    ex.step = 4e-6;
    ex.channels = 2;
    ex.profile.kind = engine::kGaussian3d;
    ex.profile.a = 2 / (0.25 * 0.25);
    ex.profile.c = 2 / (0.75 * 0.75);
    engine::StateGraph g;
    g.n = 2;
    const double kk = state.range(0) == 2 ? 1e-3 * ex.step : 1e4 * ex.step;
    g.k = {0, kk, kk, 0};
    g.kx = {0, 0, 0, 0};
    g.exitK = {kk, kk};
    g.exitKx = {0, 0};
    g.inverseExitK = {1 / g.exitK[0], 1 / g.exitK[1]};
    g.rate = {3e5 * ex.step, 3e5 * ex.step};
    g.efficiency = {0.2, 0.8};
    g.sigma = {sqrt(2 * 400 * ex.step), sqrt(2 * 400 * ex.step)};
    g.start = {0.5, 1.0};
    g.only = {1, 0};
    engine::Molecule m;
    m.index = 1;
    m.sigma = sqrt(2 * 400 * ex.step);
    m.rate = 3e5 * ex.step;
    m.efficiency = 0.5;
    if (state.range(0) >= 1) m.graph = &g;
    engine::Tally t;
    t.bins = kSteps;
    engine::MoleculeState s = engine::startState(ex, m);
    int64_t first = 0;
    for (auto _ : state) {
        t.firstBin = first;
        t.counts.assign(2 * kSteps, 0.0);
        engine::simulateMolecule(ex, m, s, first, first + kSteps, t);
        first += kSteps;
        benchmark::DoNotOptimize(t.counts.data());
    }
    state.counters["steps"] = kSteps;
}

}  // namespace

BENCHMARK(BM_EngineNormals);
BENCHMARK(BM_EngineMolecule);
BENCHMARK(BM_EngineTwoChannels)->Arg(0)->Arg(1)->Arg(2);
