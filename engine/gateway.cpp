// photonsim: the native photon engine's MEX boundary.
//   [counts, state, times, molecule] = photonsim (P, M, state, first, steps, grid)
//   [..., open, next] = photonsim (P, M, state, first, steps, grid, O, open, next)
//   with a last argument GRAPHS (the species' states), two outputs more:
//   each photon's state and the changes of state.
//   normals = photonsim (seed, count)
//   [time, molecule, channel, nanotime, source] = photonsim ('detect', P, photons, emitters, detectors, irf, afterpulse)
// photonsim.m documents the arguments; velquor_simulate calls it in pieces
// of bounded work, so that an interrupt is heard between them. Everything
// is checked before anything is made; the working memory is the module's
// own, kept between calls and released when the module is cleared, so
// that a failing host call (which leaves the call at once) loses nothing.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "detect.h"
#include "fpu.h"
#include "inflow.h"
#include "mexentry.h"
#include "mexhost.h"
#include "simulate.h"
#include "threads.h"

namespace {

using engine::kBlockSteps;

// Longest piece of a call, in steps: its counts stay small (bins x
// channels doubles, 8 MB at most), and a call's work long enough that the
// threads' start and finish together stay a small part of it.
constexpr int64_t kMaxPieceSteps = 32 * kBlockSteps;
constexpr int64_t kMaxNormals = int64_t{1} << 28;
constexpr int kMaxThreads = 1024;
constexpr int64_t kMaxGridPoints = int64_t{1} << 24;
constexpr int64_t kMaxOpenSpecies = 64;
constexpr double kMaxOpenPerCall = 4194304.0;  // 2^22 expected molecules
constexpr double kMaxPhotonsPerCall = 134217728.0;  // 2^27
const char kTooLongSteps[] = "photonsim: sqrt(2 D dt) exceeds 1000 times the cylinder.";
// Molecule numbers stay below the open species' sources' keys.
constexpr double kMaxNumber = 4294967295.0 - kMaxOpenSpecies;

FpuState callerFpu;

// Per worker; kept between calls (cleared, not freed, while small). Each
// worker's tally on cache lines of its own: a photon kept moves the end of
// its vector.
struct alignas(64) WorkerTally {
    engine::Tally tally;
    bool ready = false;  // made for this call by its worker
};
std::vector<WorkerTally> tallies;
std::vector<double> totals;  // the counts of all workers, summed
// The call's counts as the workers add them, all 0 between calls.
std::vector<std::atomic<uint64_t>> shared;
std::vector<engine::MoleculeState> states;
std::vector<engine::Molecule> molecules;
std::vector<engine::Photon> merged;
std::vector<engine::Event> mergedEvents;
std::vector<engine::Event> entries;  // the molecules that start or arrive in a call
std::vector<engine::StateGraph> graphs;
// The call's GRAPHS argument, checked; made into graphs once all is checked.
const mxArray *graphInput = nullptr;
size_t graphCount = 0;
// Per molecule of the call: the step it starts at, whether it enters
// then, the open species it belongs to (-1: none), and the step it left.
struct Task {
    int64_t from = 0;
    bool arrives = false;
    int64_t row = -1;
    int64_t left = -1;
};
std::vector<Task> tasks;
// The detection pass's working memory, the module's own like the rest, so
// that a call that fails (and leaves at once) loses nothing; given back
// after each call.
struct DetectWork {
    engine::Lasers lasers;
    engine::Detection detection;
    std::vector<engine::LaserRates> rates;
    std::vector<engine::Photon> photons;
    std::vector<engine::Count> counts;
};
DetectWork detectWork;

bool registered = false;  // the exit callback, once a call has made memory

void releaseWorkspace() {
    registered = false;  // the host forgets the callback once it has run it
    std::vector<WorkerTally>().swap(tallies);
    std::vector<double>().swap(totals);
    std::vector<std::atomic<uint64_t>>().swap(shared);
    std::vector<engine::MoleculeState>().swap(states);
    std::vector<engine::Molecule>().swap(molecules);
    std::vector<engine::Photon>().swap(merged);
    std::vector<engine::Event>().swap(mergedEvents);
    std::vector<engine::Event>().swap(entries);
    std::vector<engine::StateGraph>().swap(graphs);
    std::vector<Task>().swap(tasks);
    detectWork = DetectWork();
    engine::stopThreads();
}

[[noreturn]] void fail(const char *message) {
    restoreFpuState(&callerFpu);
    mexErrMsgTxt(message);
    __builtin_unreachable();
}

bool isRealDouble(const mxArray *a) { return mxIsDouble(a) && !mxIsComplex(a); }

const double *valuesOf(const mxArray *a) { return static_cast<const double *>(mxGetData(a)); }

// rows x cols of a real double matrix, or false.
bool matrixShape(const mxArray *a, int64_t *rows, int64_t *cols) {
    if (!isRealDouble(a) || mxGetNumberOfDimensions_730(a) != 2) return false;
    const mwSize *d = mxGetDimensions_730(a);
    *rows = static_cast<int64_t>(d[0]);
    *cols = static_cast<int64_t>(d[1]);
    return true;
}

bool whole(double v, double lo, double hi) { return v >= lo && v <= hi && v == floor(v); }

double scalarArg(const mxArray *a, const char *message) {
    if (!isRealDouble(a) || mxGetNumberOfElements(a) != 1) fail(message);
    return valuesOf(a)[0];
}

bool positiveFinite(double v) { return v > 0 && v < HUGE_VAL; }

// P = [seed R H dt binSteps channels threads kind w0 z0 times].
int readExperiment(const mxArray *a, engine::Experiment *ex) {
    if (!isRealDouble(a) || mxGetNumberOfElements(a) != 11) {
        fail("photonsim: P must be a real double vector of 11 values.");
    }
    const double *p = valuesOf(a);
    if (!whole(p[0], 0, 4294967295.0)) fail("photonsim: the seed must be a whole number in [0, 2^32).");
    // Sizes within 10^9 (um, s) keep squares and their sums finite.
    if (!(p[1] > 0 && p[1] <= 1e9) || !(p[2] > 0 && p[2] <= 1e9) || !(p[3] > 0 && p[3] <= 1e9)) {
        fail("photonsim: R, H and dt must be positive and at most 1e9.");
    }
    if (!whole(p[4], 1, 2147483647.0)) fail("photonsim: BinSteps must be a whole number from 1.");
    if (!(p[5] == 1 || p[5] == 2)) fail("photonsim: there are 1 or 2 channels.");
    if (!whole(p[6], 1, kMaxThreads)) fail("photonsim: Threads must be a whole number from 1 to 1024.");
    if (!(p[7] == 1 || p[7] == 2 || p[7] == 3 || p[7] == 4)) fail("photonsim: the profile kind must be 1, 2, 3 or 4.");
    if ((p[7] == 1 || p[7] == 2) && !(p[8] >= 1e-9 && p[8] <= 1e9)) fail("photonsim: W0 must lie in [1e-9, 1e9].");
    if (p[7] == 1 && !(p[9] >= 1e-9)) fail("photonsim: Z0 must be at least 1e-9.");
    if (!(p[10] == 0 || p[10] == 1)) fail("photonsim: the times flag must be 0 or 1.");
    ex->seed = static_cast<uint32_t>(p[0]);
    ex->radius = p[1];
    ex->length = p[2];
    ex->step = p[3];
    ex->binSteps = static_cast<int64_t>(p[4]);
    ex->channels = static_cast<int>(p[5]);
    ex->profile.kind = static_cast<int>(p[7]);
    if (ex->profile.kind == engine::kGaussian3d || ex->profile.kind == engine::kGaussian2d) {
        ex->profile.a = 2.0 / (p[8] * p[8]);
        ex->profile.c = ex->profile.kind == engine::kGaussian3d ? 2.0 / (p[9] * p[9]) : 0.0;
    }
    ex->times = p[10] == 1;
    return static_cast<int>(p[6]);
}

// The graph column of M or O (column `col` of `rows`): 0 none, else 1 ..
// the number of graphs.
bool goodGraph(const double *v, int64_t rows, int64_t cols, int64_t i, int64_t col) {
    if (cols <= col) return true;
    return whole(v[i + col * rows], 0, static_cast<double>(graphCount));
}

// M = one row a molecule: [index D B E], with graphs [index D B E graph];
// index 0 (the background) stays put and has no states.
int64_t checkMolecules(const mxArray *a, bool withGraphs, int64_t *columns) {
    int64_t rows, cols;
    if (!matrixShape(a, &rows, &cols) || !(cols == 4 || (withGraphs && cols == 5) || rows == 0)) {
        fail("photonsim: M must be a real double matrix of 4 columns [index D B E] (5 with graphs).");
    }
    const double *m = valuesOf(a);
    for (int64_t i = 0; i < rows; ++i) {
        const double index = m[i], d = m[i + rows], b = m[i + 2 * rows], e = m[i + 3 * rows];
        if (!whole(index, 0, 4294967295.0) || !(d >= 0 && d < HUGE_VAL) || !(b >= 0 && b < HUGE_VAL) ||
            !(e >= 0 && e <= 1)) {
            fail("photonsim: each row of M needs a whole index in [0, 2^32), D >= 0, B >= 0 finite, E in [0, 1].");
        }
        if (!goodGraph(m, rows, cols, i, 4) || (cols == 5 && index == 0 && m[i + 4 * rows] != 0)) {
            fail("photonsim: a graph of M must be 0 or the number of one of GRAPHS (0 for the background).");
        }
    }
    *columns = cols;
    return rows;
}

// GRAPHS: a cell of the species' states, each n x (2n + 4) [K Kx B E D
// start] (n <= 64 states; rates in 1/s, non-negative and finite with a
// zero diagonal; B >= 0 at W = 1; E in [0, 1]; D >= 0; start
// probabilities >= 0 summing to 1). Checked here, made (per step of dt)
// by makeGraphs once everything is checked.
void checkGraphs(const mxArray *a, const engine::Experiment &ex) {
    if (!mxIsCell(a) || mxGetNumberOfElements(a) > 256) fail("photonsim: GRAPHS must be a cell of at most 256 graphs.");
    const size_t count = mxGetNumberOfElements(a);
    const char *bad = "photonsim: each graph must be n x (2n+4) [K Kx B E D start], 1 <= n <= 64: rates >= 0 finite "
                      "with a zero diagonal, B >= 0 finite, E in [0, 1], D >= 0 finite, start >= 0 summing to 1.";
    const double dt = ex.step;
    for (size_t c = 0; c < count; ++c) {
        const mxArray *e = mxGetCell_730(a, c);
        int64_t n, cols;
        if (!e || !matrixShape(e, &n, &cols) || n < 1 || n > engine::kMaxStates || cols != 2 * n + 4) fail(bad);
        const double *v = valuesOf(e);
        double total = 0;
        for (int64_t i = 0; i < n; ++i) {
            double exit = 0;
            for (int64_t j = 0; j < n; ++j) {
                const double k = v[i + j * n], kx = v[i + (n + j) * n];
                if (!(k >= 0 && k < HUGE_VAL && kx >= 0 && kx < HUGE_VAL) || (i == j && (k != 0 || kx != 0))) fail(bad);
                exit += k * dt + kx * dt;
            }
            const double b = v[i + 2 * n * n], eff = v[i + (2 * n + 1) * n], d = v[i + (2 * n + 2) * n],
                         p = v[i + (2 * n + 3) * n];
            if (!(b >= 0 && b < HUGE_VAL) || !(eff >= 0 && eff <= 1) || !(d >= 0 && d < HUGE_VAL) ||
                !(p >= 0 && p <= 1) || !(exit < HUGE_VAL)) {
                fail(bad);
            }
            total += p;
        }
        if (!(fabs(total - 1) <= 1e-9)) fail(bad);
    }
    graphInput = a;
    graphCount = count;
}

// What the bounds need of graph g (0-based), from the checked input: its
// states, and at W = 1 (W <= 1) the most photons and changes of state per
// step and the longest step of its walk.
struct GraphSummary {
    int64_t n = 0;
    double photons = 0, changes = 0, sigma = 0;
};
GraphSummary graphSummary(size_t g, double dt) {
    const mxArray *e = mxGetCell_730(graphInput, g);
    GraphSummary s;
    s.n = static_cast<int64_t>(mxGetM(e));
    const int64_t n = s.n;
    const double *v = valuesOf(e);
    for (int64_t i = 0; i < n; ++i) {
        double exit = 0;
        for (int64_t j = 0; j < n; ++j) exit += v[i + j * n] * dt + v[i + (n + j) * n] * dt;
        s.changes = exit > s.changes ? exit : s.changes;
        s.photons = v[i + 2 * n * n] * dt > s.photons ? v[i + 2 * n * n] * dt : s.photons;
        const double sigma = sqrt(2.0 * v[i + (2 * n + 2) * n] * dt);
        s.sigma = sigma > s.sigma ? sigma : s.sigma;
    }
    return s;
}

// The checked graphs into the module's memory, rates per step; throws
// bad_alloc.
void makeGraphs(double dt) {
    graphs.resize(graphCount);
    for (size_t c = 0; c < graphCount; ++c) {
        const mxArray *e = mxGetCell_730(graphInput, c);
        const int64_t n = static_cast<int64_t>(mxGetM(e));
        const double *v = valuesOf(e);
        engine::StateGraph &g = graphs[c];
        g = engine::StateGraph();
        g.n = static_cast<int>(n);
        g.k.assign(n * n, 0.0);
        g.kx.assign(n * n, 0.0);
        double total = 0;
        for (int64_t i = 0; i < n; ++i) {
            double exitK = 0, exitKx = 0;
            for (int64_t j = 0; j < n; ++j) {
                g.k[i * n + j] = v[i + j * n] * dt;
                g.kx[i * n + j] = v[i + (n + j) * n] * dt;
                exitK += g.k[i * n + j];
                exitKx += g.kx[i * n + j];
            }
            g.exitK.push_back(exitK);
            g.exitKx.push_back(exitKx);
            g.inverseExitK.push_back(exitK > 0 ? 1.0 / exitK : 0.0);
            int only = -1, ways = 0;
            for (int64_t j = 0; j < n; ++j) {
                if (g.k[i * n + j] > 0 || g.kx[i * n + j] > 0) {
                    only = static_cast<int>(j);
                    ++ways;
                }
            }
            g.only.push_back(ways == 1 ? only : -1);
            g.rate.push_back(v[i + 2 * n * n] * dt);
            g.efficiency.push_back(v[i + (2 * n + 1) * n]);
            g.sigma.push_back(sqrt(2.0 * v[i + (2 * n + 2) * n] * dt));
            total += v[i + (2 * n + 3) * n];
            g.start.push_back(total);
        }
        for (int64_t i = 0; i < n; ++i) g.start[i] /= total;
        g.start[n - 1] = 1.0;  // a uniform below 1 always finds a state
        for (int64_t i = 1; i < n; ++i) g.oneSigma = g.oneSigma && g.sigma[i] == g.sigma[0];
    }
}

// A saved position and photon threshold (x, y, z, threshold): inside the
// cylinder to within rounding (a point on the surface may lie a rounding
// outside it), the threshold positive and finite.
bool goodPlace(const engine::Experiment &ex, const double *v) {
    const double slack = 1 + 0x1p-40;
    return v[0] * v[0] + v[1] * v[1] <= ex.radius * ex.radius * slack &&
           fabs(v[2]) <= 0.5 * ex.length * slack && v[3] > 0 && v[3] < HUGE_VAL;
}

// A molecule's state and its threshold (rows 5 and 6 of a state with
// graphs): the state 1 .. n of its graph (0 without one), the threshold
// positive.
bool goodSwitch(const double *v, double graph) {
    const double n = graph > 0 ? static_cast<double>(mxGetM(mxGetCell_730(graphInput, static_cast<size_t>(graph) - 1))) : 0;
    return (graph > 0 ? whole(v[0], 1, n) : v[0] == 0) && v[1] > 0 && v[1] < HUGE_VAL;
}

// The state: [] at the start of the run, else 4 x molecules [x y z
// threshold] (with graphs 6 x molecules, [... state stateThreshold]).
bool checkState(const mxArray *a, int64_t count, const engine::Experiment &ex, bool withGraphs,
                const mxArray *m) {
    int64_t rows, cols;
    if (!matrixShape(a, &rows, &cols)) fail("photonsim: the state must be a real double matrix.");
    if (rows * cols == 0) return false;
    const int64_t want = withGraphs ? 6 : 4;
    if (rows != want || cols != count) {
        fail(withGraphs ? "photonsim: the state must be 6 x molecules, or [] at the start."
                        : "photonsim: the state must be 4 x molecules, or [] at the start.");
    }
    const double *s = valuesOf(a);
    const double *mv = valuesOf(m);
    int64_t mrows = 0, mcols = 0;
    matrixShape(m, &mrows, &mcols);
    for (int64_t j = 0; j < cols; ++j) {
        const double *v = s + want * j;
        if (!goodPlace(ex, v)) {
            fail("photonsim: a state lies outside the cylinder or has no positive threshold.");
        }
        if (withGraphs && !goodSwitch(v + 4, mcols == 5 ? mv[j + 4 * mrows] : 0)) {
            fail("photonsim: a state's state is not one of its graph's, or its threshold is not positive.");
        }
    }
    return true;
}

void checkGrid(const mxArray *a, engine::Profile *p) {
    if (p->kind != engine::kGrid) {
        if (mxGetNumberOfElements(a) != 0) fail("photonsim: a grid goes with profile kind 3 only.");
        return;
    }
    if (!isRealDouble(a) || mxGetNumberOfDimensions_730(a) != 3) {
        fail("photonsim: the grid must be a real double array of 3 dimensions.");
    }
    const mwSize *d = mxGetDimensions_730(a);
    for (int i = 0; i < 3; ++i) {
        if (d[i] < 2) fail("photonsim: the grid needs at least 2 points along each axis.");
        p->n[i] = static_cast<int64_t>(d[i]);
    }
    const int64_t count = p->n[0] * p->n[1] * p->n[2];
    if (count > kMaxGridPoints) fail("photonsim: the grid has more than 2^24 points.");
    const double *v = valuesOf(a);
    for (int64_t i = 0; i < count; ++i) {
        if (!(v[i] >= 0 && v[i] <= 1)) fail("photonsim: the grid's values must lie in [0, 1].");
    }
    p->grid = v;
}

// O = one row an open species: [D B E c], c in molecules/um^3 (with
// graphs [D B E c graph]).
int64_t checkOpenSpecies(const mxArray *a, bool withGraphs) {
    int64_t rows, cols;
    if (!matrixShape(a, &rows, &cols) || !(cols == 4 || (withGraphs && cols == 5) || rows == 0) ||
        rows > kMaxOpenSpecies) {
        fail("photonsim: O must be a real double matrix of 4 columns [D B E c] (5 with graphs), 64 rows at most.");
    }
    const double *o = valuesOf(a);
    for (int64_t i = 0; i < rows; ++i) {
        const double d = o[i], b = o[i + rows], e = o[i + 2 * rows], c = o[i + 3 * rows];
        if (!positiveFinite(d) || !(b >= 0 && b < HUGE_VAL) || !(e >= 0 && e <= 1) || !positiveFinite(c)) {
            fail("photonsim: each row of O needs D > 0, B >= 0 finite, E in [0, 1], c > 0 finite.");
        }
        if (!goodGraph(o, rows, cols, i, 4)) fail("photonsim: a graph of O must be 0 or the number of one of GRAPHS.");
    }
    return rows;
}

// The open molecules: 6 x n [x y z threshold number row], [] at the start
// (with graphs 8 x n, [... state stateThreshold]).
int64_t checkOpenState(const mxArray *a, const mxArray *o, int64_t species, bool start,
                       const engine::Experiment &ex, bool withGraphs) {
    int64_t rows, cols;
    if (!matrixShape(a, &rows, &cols)) fail("photonsim: the open state must be a real double matrix.");
    if (rows * cols == 0) return 0;
    if (start) fail("photonsim: the open state is [] at the start (FIRST = 0).");
    const int64_t want = withGraphs ? 8 : 6;
    if (rows != want) {
        fail(withGraphs ? "photonsim: the open state must be 8 x molecules." : "photonsim: the open state must be 6 x molecules.");
    }
    const double *s = valuesOf(a);
    const double *ov = valuesOf(o);
    int64_t orows = 0, ocols = 0;
    matrixShape(o, &orows, &ocols);
    for (int64_t j = 0; j < cols; ++j) {
        const double *v = s + want * j;
        if (!goodPlace(ex, v) || !whole(v[4], 1, kMaxNumber) ||
            !whole(v[5], 0, static_cast<double>(species - 1))) {
            fail("photonsim: an open molecule lies outside, has no positive threshold, or a bad number or row.");
        }
        if (withGraphs && !goodSwitch(v + 6, ocols == 5 ? ov[static_cast<int64_t>(v[5]) + 4 * orows] : 0)) {
            fail("photonsim: an open molecule's state is not one of its graph's, or its threshold is not positive.");
        }
    }
    return cols;
}

mxArray *column(size_t n) { return mxCreateDoubleMatrix_730(n, 1, mxREAL); }

void normalsCall(int nlhs, mxArray *plhs[], const mxArray *prhs[]) {
    if (nlhs > 1) fail("photonsim: one output.");
    const double seed = scalarArg(prhs[0], "photonsim: the seed must be a real double scalar.");
    const double count = scalarArg(prhs[1], "photonsim: the count must be a real double scalar.");
    if (!whole(seed, 0, 4294967295.0)) fail("photonsim: the seed must be a whole number in [0, 2^32).");
    if (!whole(count, 0, static_cast<double>(kMaxNormals))) fail("photonsim: the count must be a whole number up to 2^28.");
    const int64_t n = static_cast<int64_t>(count);
    plhs[0] = column(static_cast<size_t>(n));
    double *out = static_cast<double *>(mxGetData(plhs[0]));
    const engine::Key key{static_cast<uint32_t>(seed), 1};
    const int64_t perBlock = 3 * kBlockSteps;  // the walk's normals of a block (even)
    for (int64_t i = 0; i < n; i += perBlock) {
        const int64_t left = n - i < perBlock ? n - i : perBlock;
        const uint32_t block = static_cast<uint32_t>(i / perBlock);
        engine::walkNormals(key, block, 0, left / 2, out + i);
        if (left % 2 == 1) {
            double pair[2];
            engine::walkNormals(key, block, static_cast<uint64_t>(left / 2), 1, pair);
            out[i + left - 1] = pair[0];
        }
    }
}

// An open species: its parameters and the inflow that keeps it at its
// concentration.
struct OpenSpecies {
    engine::Molecule molecule;  // all but the index
    InflowPlan plan;
};
std::vector<OpenSpecies> openSpecies;

// The molecule of a new open one, numbered `number`, where it is.
void addOpen(const engine::Experiment &ex, int64_t row, uint32_t number, const double xyz[3],
             int64_t from, bool arrives) {
    engine::Molecule m = openSpecies[row].molecule;
    m.index = number;
    engine::MoleculeState s = engine::startState(ex, m);  // its first thresholds and state
    s.x = xyz[0];
    s.y = xyz[1];
    s.z = xyz[2];
    if (m.graph && ex.events) {
        entries.push_back(engine::Event{static_cast<double>(from) * ex.step, m.index, 0,
                                        static_cast<uint32_t>(s.state + 1), from});
    }
    molecules.push_back(m);
    states.push_back(s);
    Task t;
    t.from = from;
    t.arrives = arrives;
    t.row = row;
    tasks.push_back(t);
}

// Each open species' source of molecules: its own key, below which all
// molecule numbers stay.
engine::Key sourceKey(const engine::Experiment &ex, int64_t row) {
    return engine::Key{ex.seed, static_cast<uint32_t>(4294967295.0 - static_cast<double>(row))};
}

// New open molecules: at the start a Poisson number of each species,
// uniform in the cylinder; then, block by block and species by species,
// those that enter, as a Poisson process in time at the inflow's rate per
// step, each where it enters (engine/inflow.h). Numbered in that order
// from *next. A block's arrivals depend on (seed, species, block) alone,
// and a call that ends within a block takes the first of them.
void openArrivals(const engine::Experiment &ex, int64_t first, int64_t steps, bool start,
                  double *next) {
    auto logFunction = [](double x) { return engine::logOf(x); };
    double xyz[3];
    for (size_t r = 0; r < openSpecies.size() && start; ++r) {
        engine::EventStream source{sourceKey(ex, r), 0, engine::kStart};
        auto uniform = [&source]() { return source.uniform(); };
        const double mean = startMean(openSpecies[r].plan);
        for (double t = source.exponential(); t < mean; t += source.exponential()) {
            uniformPoint(openSpecies[r].plan, uniform, xyz);
            addOpen(ex, r, static_cast<uint32_t>((*next)++), xyz, 0, false);
        }
    }
    const int64_t end = first + steps;
    for (int64_t b = first / kBlockSteps; b * kBlockSteps < end; ++b) {
        for (size_t r = 0; r < openSpecies.size(); ++r) {
            const double rate = inflowPerStep(openSpecies[r].plan);
            if (!(rate > 0)) continue;
            engine::EventStream source{sourceKey(ex, r), static_cast<uint32_t>(b), engine::kEvents};
            auto uniform = [&source]() { return source.uniform(); };
            for (double t = source.exponential() / rate; t < static_cast<double>(kBlockSteps);
                 t += source.exponential() / rate) {
                const int64_t step = b * kBlockSteps + static_cast<int64_t>(t);
                if (step >= end) break;
                entryPoint(openSpecies[r].plan, uniform, xyz, logFunction);
                addOpen(ex, r, static_cast<uint32_t>((*next)++), xyz, step, true);
            }
        }
    }
}

// The work of a call, in the module's memory; false when memory ran out.
// Tasks are the molecules' blocks, block by block (a molecule's block
// after its previous one), so that the threads finish together within a
// block's work; a worker makes its own tally of photons at its first
// task. The counts go to cells shared by all workers (a tally of every
// bin a worker would have to zero and sum, which at a bin a step costs
// more memory traffic than the threads gain); then each thread copies a
// range of them out, zeroing them for the next call.
bool simulatePiece(const engine::Experiment &ex, int threads, int64_t first, int64_t steps,
                   bool started, double *next) {
    try {
        entries.clear();
        if (!started) {
            for (size_t j = 0; j < molecules.size(); ++j) {
                if (tasks[j].row >= 0) continue;
                states[j] = engine::startState(ex, molecules[j]);
                if (molecules[j].graph && ex.events) {
                    entries.push_back(engine::Event{0.0, molecules[j].index, 0,
                                                    static_cast<uint32_t>(states[j].state + 1), 0});
                }
            }
        }
        openArrivals(ex, first, steps, first == 0, next);
        const int64_t count = static_cast<int64_t>(molecules.size());
        if (threads > count) threads = count > 0 ? static_cast<int>(count) : 1;
        const int64_t firstBin = first / ex.binSteps;
        const int64_t bins = (first + steps - 1) / ex.binSteps - firstBin + 1;
        if (static_cast<int64_t>(tallies.size()) < threads) tallies.resize(threads);
        for (WorkerTally &t : tallies) t.ready = false;
        totals.resize(static_cast<size_t>(bins * ex.channels));
        if (shared.size() < totals.size()) {
            std::vector<std::atomic<uint64_t>>(totals.size()).swap(shared);
            for (std::atomic<uint64_t> &c : shared) c.store(0, std::memory_order_relaxed);
        }
        const int64_t blocks = (steps + kBlockSteps - 1) / kBlockSteps;
        std::atomic<bool> ranOut{false};
        engine::runOnThreads(threads, count * blocks, [&](int64_t task, int w) {
            try {
                WorkerTally &t = tallies[w];
                if (!t.ready) {
                    t.tally.firstBin = firstBin;
                    t.tally.bins = bins;
                    t.tally.shared = shared.data();
                    t.tally.photons.clear();
                    t.tally.events.clear();
                    t.ready = true;
                }
                Task &m = tasks[task % count];
                const int64_t from = first + task / count * kBlockSteps;
                const int64_t to = std::min(from + kBlockSteps, first + steps);
                if (m.left < 0 && m.from < to) {
                    const int64_t start = std::max(from, m.from);
                    m.left = engine::simulateMolecule(ex, molecules[task % count], states[task % count], start,
                                                      to, t.tally, m.arrives && start == m.from);
                }
            } catch (const std::bad_alloc &) {
                ranOut = true;  // the call fails; nothing of it is returned
            }
        }, count);
        engine::runOnThreads(threads, threads, [&](int64_t r, int) {
            const int64_t size = static_cast<int64_t>(totals.size());
            for (int64_t i = r * size / threads; i < (r + 1) * size / threads; ++i) {
                totals[i] = static_cast<double>(shared[i].load(std::memory_order_relaxed));
                shared[i].store(0, std::memory_order_relaxed);
            }
        });
        if (ranOut) return false;
        merged.clear();
        for (const WorkerTally &t : tallies) {
            if (t.ready) merged.insert(merged.end(), t.tally.photons.begin(), t.tally.photons.end());
        }
        std::sort(merged.begin(), merged.end(), engine::photonBefore);
        mergedEvents.assign(entries.begin(), entries.end());
        for (const WorkerTally &t : tallies) {
            if (t.ready) mergedEvents.insert(mergedEvents.end(), t.tally.events.begin(), t.tally.events.end());
        }
        std::stable_sort(mergedEvents.begin(), mergedEvents.end(), engine::eventBefore);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// Memory kept between calls is bounded: a piece's photons beyond this
// many are given back once the call is done.
constexpr size_t kKeptPhotons = size_t{1} << 20;

void trimWorkspace() {
    for (WorkerTally &t : tallies) {
        if (t.tally.photons.capacity() > kKeptPhotons) std::vector<engine::Photon>().swap(t.tally.photons);
        if (t.tally.events.capacity() > kKeptPhotons) std::vector<engine::Event>().swap(t.tally.events);
    }
    if (merged.capacity() > kKeptPhotons) std::vector<engine::Photon>().swap(merged);
    if (mergedEvents.capacity() > kKeptPhotons) std::vector<engine::Event>().swap(mergedEvents);
    if (entries.capacity() > kKeptPhotons) std::vector<engine::Event>().swap(entries);
}

// A table of two columns, increasing positive times (from 0 where zero
// is allowed) within 1 s and non-negative weights not all 0, or []: its
// rows.
int64_t checkTable(const mxArray *a, bool fromZero, const char *message) {
    int64_t rows, cols;
    if (!matrixShape(a, &rows, &cols) || (rows * cols != 0 && cols != 2)) fail(message);
    const double *v = valuesOf(a);
    double sum = 0;
    for (int64_t i = 0; i < rows; ++i) {
        const double t = v[i], w = v[i + rows];
        if (!(fromZero ? t >= 0 : t > 0) || !(t <= 1) || (i > 0 && !(t > v[i - 1])) || !(w >= 0 && w < HUGE_VAL)) {
            fail(message);
        }
        sum += w;
    }
    if (rows > 0 && !(sum > 0 && sum < HUGE_VAL)) fail(message);
    return rows;
}

// A checked table into its times and cumulative weights, ending at 1.
void fillTable(const mxArray *a, int64_t rows, std::vector<double> *time, std::vector<double> *cumulative) {
    const double *v = valuesOf(a);
    time->assign(v, v + rows);
    cumulative->resize(static_cast<size_t>(rows));
    double run = 0, sum = 0;
    for (int64_t i = 0; i < rows; ++i) sum += v[i + rows];
    for (int64_t i = 0; i < rows; ++i) {
        run += v[i + rows];
        (*cumulative)[i] = run / sum;
    }
    if (rows > 0) cumulative->back() = 1;
}

// P = [seed duration channels typed pulsed alternation T delay alexPeriod
// donorOn irfKind irfMean irfWidth leakage afterpulseKind afterpulseMean];
// photons: [time molecule channel] or [time molecule channel emitter] a
// row, sorted by channel, time, molecule; emitters: [donor E acceptor
// direct rate tauD tauA] a row per molecule 1, 2, ..., or, with the fourth
// column, per molecule and state (a photon's row in it, 0 for background);
// detectors: [efficiency deadTime afterpulsing darkRate jitter] a row per
// channel; irf, afterpulse: tables or [].
void detectCall(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    if (nrhs != 7) fail("photonsim: 'detect' takes (P, photons, emitters, detectors, irf, afterpulse).");
    if (nlhs > 5) fail("photonsim: 'detect' has 5 outputs.");
    if (!isRealDouble(prhs[1]) || mxGetNumberOfElements(prhs[1]) != 16) {
        fail("photonsim: the detection's P must be a real double vector of 16 values.");
    }
    const double *p = valuesOf(prhs[1]);
    detectWork = DetectWork();  // what a failed call left
    engine::Lasers &lasers = detectWork.lasers;
    engine::Detection &d = detectWork.detection;
    if (!whole(p[0], 0, 4294967295.0)) fail("photonsim: the seed must be a whole number in [0, 2^32).");
    if (!(p[1] > 0 && p[1] <= 1e9)) fail("photonsim: the duration must be positive and at most 1e9.");
    if (!(p[2] == 1 || p[2] == 2)) fail("photonsim: there are 1 or 2 channels.");
    if (!(p[3] == 0 || p[3] == 1) || !(p[4] == 0 || p[4] == 1) || !(p[5] == 0 || p[5] == 1 || p[5] == 2)) {
        fail("photonsim: the laser flags must be 0 or 1, the alternation 0, 1 or 2.");
    }
    d.seed = static_cast<uint32_t>(p[0]);
    d.duration = p[1];
    d.channels = static_cast<int>(p[2]);
    lasers.typed = p[3] == 1;
    lasers.pulsed = p[4] == 1;
    lasers.alternation = static_cast<int>(p[5]);
    // Periods within [1e-12, 1] s keep a run's pulses countable in a double.
    if ((lasers.pulsed || lasers.alternation == 2) && !(p[6] >= 1e-12 && p[6] <= 1)) {
        fail("photonsim: the laser period must lie in [1e-12, 1] s.");
    }
    if (lasers.alternation == 2 && !(lasers.pulsed && p[7] > 0 && p[7] < p[6])) {
        fail("photonsim: PIE needs pulses and a delay within the period.");
    }
    if (lasers.alternation == 1 && !(p[8] >= 1e-12 && p[8] <= 1 && p[9] > 0 && p[9] < p[8])) {
        fail("photonsim: us-ALEX needs a period in [1e-12, 1] s and the donor's time within it.");
    }
    lasers.period = p[6];
    lasers.delay = p[7];
    lasers.alexPeriod = p[8];
    lasers.donorOn = p[9];
    if (!(p[10] == 0 || p[10] == 1) || !(fabs(p[11]) <= 1) || !(p[12] >= 0 && p[12] <= 1)) {
        fail("photonsim: the IRF is a Gaussian (0, mean, width within 1 s) or a table (1).");
    }
    lasers.irf.table = p[10] == 1;
    lasers.irf.mean = p[11];
    lasers.irf.width = p[12];
    if (!(p[13] >= 0 && p[13] < HUGE_VAL) || (p[13] > 0 && d.channels < 2)) {
        fail("photonsim: the leakage must be finite, >= 0, and 0 with one channel.");
    }
    d.leakage = p[13];
    if (!(p[14] == 0 || p[14] == 1) || !(p[15] > 0 && p[15] <= 1)) {
        fail("photonsim: the afterpulses' delay is exponential (0, a mean in (0, 1] s) or a table (1).");
    }
    d.afterpulseTable = p[14] == 1;
    d.afterpulseMean = p[15];

    int64_t rows, cols;
    if (!matrixShape(prhs[2], &rows, &cols) || !(cols == 3 || cols == 4 || rows == 0)) {
        fail("photonsim: the photons must be a real double matrix [time molecule channel (emitter)].");
    }
    const int64_t count = rows;
    const bool emitterColumn = cols == 4 && rows > 0;
    const double *ph = valuesOf(prhs[2]);
    int64_t emitterRows, emitterCols;
    if (!matrixShape(prhs[3], &emitterRows, &emitterCols) || !(emitterCols == 7 || emitterRows == 0)) {
        fail("photonsim: the emitters must be a real double matrix of 7 columns.");
    }
    const double *em = valuesOf(prhs[3]);
    for (int64_t i = 0; i < emitterRows; ++i) {
        double v[7];
        for (int k = 0; k < 7; ++k) v[k] = em[i + k * emitterRows];
        const double lasersRate = (lasers.alternation == 0 ? v[0] + v[3]
                                   : lasers.alternation == 2 ? v[0] + v[2] + v[3]
                                                             : std::max(v[0] + v[3], v[2]));
        bool good = v[1] >= 0 && v[1] <= 1 && v[5] >= 0 && v[5] <= 1 && v[6] >= 0 && v[6] <= 1;
        for (int k : {0, 2, 3, 4}) good = good && v[k] >= 0 && v[k] < HUGE_VAL;
        if (!good || (lasers.typed && !(v[4] >= lasersRate * (1 - 1e-12)))) {
            fail("photonsim: each emitter needs rates >= 0 finite, E in [0, 1], lifetimes in [0, 1] s, and a rate no lower than the lasers'.");
        }
    }
    for (int64_t i = 0; i < count; ++i) {
        const double t = ph[i], m = ph[i + count], c = ph[i + 2 * count];
        const double row = emitterColumn ? ph[i + 3 * count] : m;
        const bool emitterOk = !lasers.typed || (whole(row, 0, static_cast<double>(emitterRows)) && (row == 0) == (m == 0));
        if (!(t >= 0 && t <= d.duration) || !whole(m, 0, 4294967295.0) || !emitterOk ||
            !(c == 0 || c == 1) || c >= d.channels) {
            fail("photonsim: each photon needs a time within the run, a molecule with an emitter (or 0), a channel.");
        }
        if (i > 0) {
            const double c0 = ph[i - 1 + 2 * count], t0 = ph[i - 1], m0 = ph[i - 1 + count];
            if (c < c0 || (c == c0 && (t < t0 || (t == t0 && m < m0)))) {
                fail("photonsim: the photons must be sorted by channel, time and molecule.");
            }
        }
    }
    if (!matrixShape(prhs[4], &rows, &cols) || rows != d.channels || cols != 5) {
        fail("photonsim: the detectors must be a channels x 5 real double matrix.");
    }
    const double *de = valuesOf(prhs[4]);
    engine::Detector detectors[2];
    for (int64_t c = 0; c < rows; ++c) {
        engine::Detector &det = detectors[c];
        det.efficiency = de[c];
        det.deadTime = de[c + rows];
        det.afterpulsing = de[c + 2 * rows];
        det.darkRate = de[c + 3 * rows];
        det.jitter = de[c + 4 * rows];
        // Dark counts: at most 2^27 in a run.
        if (!(det.efficiency > 0 && det.efficiency <= 1) || !(det.deadTime >= 0 && det.deadTime <= 1) ||
            !(det.afterpulsing >= 0 && det.afterpulsing < 1) || !(det.darkRate >= 0) ||
            !(det.darkRate * d.duration <= kMaxPhotonsPerCall) || !(det.jitter >= 0 && det.jitter <= 1)) {
            fail("photonsim: a detector needs an efficiency in (0, 1], a dead time and jitter in [0, 1] s, afterpulsing in [0, 1), and at most 2^27 dark counts.");
        }
    }
    const int64_t irfRows = checkTable(
        prhs[5], true, "photonsim: the IRF table needs increasing times in [0, 1] s and weights >= 0, not all 0.");
    if (lasers.irf.table && irfRows == 0) fail("photonsim: a table IRF needs its table.");
    const int64_t afterpulseRows = checkTable(
        prhs[6], false, "photonsim: the afterpulse table needs increasing delays in (0, 1] s and weights >= 0, not all 0.");
    if (d.afterpulseTable && afterpulseRows == 0) fail("photonsim: a table of afterpulse delays needs its table.");

    // Checked: from here on only the host's allocations can fail.
    if (!registered) {
        mexAtExit(releaseWorkspace);
        registered = true;
    }
    std::vector<engine::Count> &counts = detectWork.counts;
    bool roomy = true;
    try {
        d.detectors.assign(detectors, detectors + rows);
        fillTable(prhs[5], irfRows, &lasers.irf.time, &lasers.irf.cumulative);
        fillTable(prhs[6], afterpulseRows, &d.afterpulseDelay, &d.afterpulseCumulative);
        std::vector<engine::LaserRates> &emitters = detectWork.rates;
        emitters.resize(static_cast<size_t>(emitterRows));
        for (int64_t i = 0; i < emitterRows; ++i) {
            engine::LaserRates &e = emitters[i];
            e.donor = em[i];
            e.efficiency = em[i + emitterRows];
            e.acceptor = em[i + 2 * emitterRows];
            e.direct = em[i + 3 * emitterRows];
            e.rate = em[i + 4 * emitterRows];
            e.tauD = em[i + 5 * emitterRows];
            e.tauA = em[i + 6 * emitterRows];
        }
        std::vector<engine::Photon> &photons = detectWork.photons;
        photons.resize(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i) {
            const uint32_t molecule = static_cast<uint32_t>(ph[i + count]);
            const uint32_t row = emitterColumn ? static_cast<uint32_t>(ph[i + 3 * count]) : molecule;
            photons[i] = engine::Photon{ph[i], molecule, static_cast<uint32_t>(ph[i + 2 * count]), row};
        }
        engine::detect(lasers, d, emitters, photons, counts);
    } catch (const std::bad_alloc &) {
        roomy = false;
    }
    if (!roomy) {
        detectWork = DetectWork();
        fail("photonsim: out of memory.");
    }
    const int outputs = nlhs > 0 ? nlhs : 1;
    for (int k = 0; k < outputs; ++k) {
        plhs[k] = column(counts.size());
        double *v = static_cast<double *>(mxGetData(plhs[k]));
        for (size_t i = 0; i < counts.size(); ++i) {
            const engine::Count &c = counts[i];
            v[i] = k == 0 ? c.time : k == 1 ? c.molecule : k == 2 ? c.channel : k == 3 ? c.nanotime
                                                                                     : static_cast<double>(c.source);
        }
    }
    detectWork = DetectWork();
}

}  // namespace

MEX_ENTRY_POINT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    saveFpuStateAndReset(&callerFpu);
    if (nrhs > 0 && mxIsChar(prhs[0])) {
        detectCall(nlhs, plhs, nrhs, prhs);
        restoreFpuState(&callerFpu);
        return;
    }
    if (nrhs == 2) {
        normalsCall(nlhs, plhs, prhs);
        restoreFpuState(&callerFpu);
        return;
    }
    if (nrhs < 6 || nrhs > 10 || nrhs == 8) {
        fail("photonsim: expected (P, M, state, first, steps, grid[, O, open, next][, graphs]) or (seed, count).");
    }
    const bool withGraphs = nrhs == 7 || nrhs == 10;
    const bool withOpen = nrhs >= 9;
    const int photonStatesOut = withOpen ? 6 : 4;  // where the outputs of states begin
    if (nlhs > photonStatesOut + (withGraphs ? 2 : 0)) fail("photonsim: too many outputs.");
    engine::Experiment ex;
    int threads = readExperiment(prhs[0], &ex);
    ex.events = withGraphs && nlhs > photonStatesOut + 1;
    graphInput = nullptr;
    graphCount = 0;
    if (withGraphs) checkGraphs(prhs[nrhs - 1], ex);
    int64_t mColumns = 4;
    const int64_t count = checkMolecules(prhs[1], withGraphs, &mColumns);
    const bool started = checkState(prhs[2], count, ex, withGraphs, prhs[1]);
    const double first = scalarArg(prhs[3], "photonsim: FIRST must be a real double scalar.");
    const double steps = scalarArg(prhs[4], "photonsim: STEPS must be a real double scalar.");
    if (!whole(first, 0, 0x1p46) || fmod(first, static_cast<double>(kBlockSteps)) != 0) {
        fail("photonsim: FIRST must be a whole multiple of 16384 steps.");
    }
    if (!started && first != 0 && count > 0) fail("photonsim: the state is [] only at the start (FIRST = 0).");
    if (!whole(steps, 1, static_cast<double>(kMaxPieceSteps))) {
        fail("photonsim: STEPS must be a whole number from 1 to 524288.");
    }
    checkGrid(prhs[5], &ex.profile);
    int64_t openRows = 0, alive = 0;
    double next = 1;
    int64_t oColumns = 4;
    if (withOpen) {
        openRows = checkOpenSpecies(prhs[6], withGraphs);
        int64_t ignored;
        matrixShape(prhs[6], &ignored, &oColumns);
        alive = checkOpenState(prhs[7], prhs[6], openRows, first == 0, ex, withGraphs);
        next = scalarArg(prhs[8], "photonsim: NEXT must be a real double scalar.");
        if (!whole(next, 1, kMaxNumber)) fail("photonsim: NEXT must be a whole number from 1.");
    }

    // Bounds on what a call may make, from the sizes alone: sigma within
    // 1000 times the cylinder (beyond, no walk is left, and an open volume's
    // entry points would take long to draw), at most 2^22 open molecules
    // made (some 100 bytes each) and 2^27 photons expected (W <= 1), as
    // many changes of state. A molecule with states walks, shines and
    // switches by its graph (its D and B in M are not used).
    const double longest = 1000.0 * (ex.radius > ex.length ? ex.radius : ex.length);
    const double *m = valuesOf(prhs[1]);
    // A row's graph, 1-based (0: none).
    auto graphOf = [](const double *v, int64_t rows, int64_t cols, int64_t i) -> size_t {
        return cols < 5 ? 0 : static_cast<size_t>(v[i + 4 * rows]);
    };
    double most = 0, changes = 0;
    for (int64_t j = 0; j < count; ++j) {
        const size_t g = graphOf(m, count, mColumns, j);
        const GraphSummary gs = g ? graphSummary(g - 1, ex.step) : GraphSummary();
        const double sigma = g ? gs.sigma : sqrt(2.0 * m[j + count] * ex.step);
        if (!(sigma <= longest)) fail(kTooLongSteps);
        most += (g ? gs.photons : m[j + 2 * count] * ex.step) * steps;
        changes += gs.changes * steps;
    }
    InflowPlan plans[kMaxOpenSpecies];
    if (withOpen) {
        const double *o = valuesOf(prhs[6]);
        for (int64_t r = 0; r < openRows; ++r) {
            const size_t g = graphOf(o, openRows, oColumns, r);
            const GraphSummary gs = g ? graphSummary(g - 1, ex.step) : GraphSummary();
            const double sigma = sqrt(2.0 * o[r] * ex.step);
            if (!(sigma <= longest) || !(gs.sigma <= longest)) fail(kTooLongSteps);
            plans[r] = planInflow(ex.radius, ex.length, sigma, o[r + 3 * openRows]);
            const double mean = startMean(plans[r]), inflow = inflowPerStep(plans[r]);
            if (!((first == 0 ? mean : 0.0) + inflow * steps <= kMaxOpenPerCall)) {
                fail("photonsim: the open volume would make more than 2^22 molecules in one call.");
            }
            const double b = g ? gs.photons : o[r + openRows] * ex.step;
            most += b * steps * (mean + inflow);
            changes += gs.changes * steps * (mean + inflow);
        }
    }
    if (!(most <= kMaxPhotonsPerCall)) fail("photonsim: the call would make more than 2^27 photons: take fewer steps.");
    if (!(changes <= kMaxPhotonsPerCall)) {
        fail("photonsim: the call would make more than 2^27 changes of state: take fewer steps.");
    }

    // Checked: from here on only the host's allocations can fail.
    if (!registered) {
        mexAtExit(releaseWorkspace);
        registered = true;
    }
    const double *s = started ? valuesOf(prhs[2]) : nullptr;
    bool roomy = true;
    try {
        molecules.resize(static_cast<size_t>(count + alive));
        states.resize(static_cast<size_t>(count + alive));
        tasks.assign(static_cast<size_t>(count + alive), Task());
        openSpecies.resize(static_cast<size_t>(openRows));
        makeGraphs(ex.step);
    } catch (const std::bad_alloc &) {
        roomy = false;
    }
    if (!roomy) {
        releaseWorkspace();
        fail("photonsim: out of memory.");
    }
    for (int64_t j = 0; j < count; ++j) {
        engine::Molecule &mol = molecules[j];
        mol = engine::Molecule();  // the slot may hold an earlier call's molecule
        mol.index = static_cast<uint32_t>(m[j]);
        mol.walks = mol.index != 0;
        mol.sigma = mol.walks ? sqrt(2.0 * m[j + count] * ex.step) : 0.0;
        mol.rate = m[j + 2 * count] * ex.step;
        mol.efficiency = m[j + 3 * count];
        const size_t g = mol.walks ? graphOf(m, count, mColumns, j) : 0;
        mol.graph = g ? &graphs[g - 1] : nullptr;
        if (mol.graph) mol.sigma = mol.graph->sigma[0];
        if (started) {
            const int64_t r = withGraphs ? 6 : 4;
            const double *v = s + r * j;
            states[j] = engine::MoleculeState{v[0], v[1], v[2], v[3]};
            if (mol.graph) {
                states[j].state = static_cast<int>(v[4]) - 1;
                states[j].stateThreshold = v[5];
            }
        }
        tasks[j].from = static_cast<int64_t>(first);
    }
    if (withOpen) {
        const double *o = valuesOf(prhs[6]);
        for (int64_t r = 0; r < openRows; ++r) {
            engine::Molecule &mol = openSpecies[r].molecule;
            mol = engine::Molecule();
            mol.sigma = sqrt(2.0 * o[r] * ex.step);
            mol.rate = o[r + openRows] * ex.step;
            mol.efficiency = o[r + 2 * openRows];
            mol.open = true;
            const size_t g = graphOf(o, openRows, oColumns, r);
            mol.graph = g ? &graphs[g - 1] : nullptr;
            if (mol.graph) mol.sigma = mol.graph->sigma[0];
            openSpecies[r].plan = plans[r];
        }
        const double *v = valuesOf(prhs[7]);
        const int64_t width = withGraphs ? 8 : 6;
        for (int64_t j = 0; j < alive; ++j) {
            const double *q = v + width * j;
            const int64_t row = static_cast<int64_t>(q[5]);
            engine::Molecule mol = openSpecies[row].molecule;
            mol.index = static_cast<uint32_t>(q[4]);
            molecules[count + j] = mol;
            states[count + j] = engine::MoleculeState{q[0], q[1], q[2], q[3]};
            if (mol.graph) {
                states[count + j].state = static_cast<int>(q[6]) - 1;
                states[count + j].stateThreshold = q[7];
            }
            tasks[count + j].from = static_cast<int64_t>(first);
            tasks[count + j].row = row;
        }
    }
    const int64_t n = static_cast<int64_t>(steps);
    if (!simulatePiece(ex, threads, static_cast<int64_t>(first), n, started || first > 0, &next)) {
        releaseWorkspace();
        fail("photonsim: out of memory.");
    }
    if (next > kMaxNumber + 1) {
        releaseWorkspace();
        fail("photonsim: the open volume has numbered more molecules than 2^32 - 65 in one run.");
    }

    const size_t bins = totals.size() / static_cast<size_t>(ex.channels);
    plhs[0] = mxCreateDoubleMatrix_730(bins, static_cast<size_t>(ex.channels), mxREAL);
    memcpy(mxGetData(plhs[0]), totals.data(), totals.size() * sizeof(double));
    if (nlhs > 1) {
        const size_t r = withGraphs ? 6 : 4;
        plhs[1] = mxCreateDoubleMatrix_730(r, static_cast<size_t>(count), mxREAL);
        double *out = static_cast<double *>(mxGetData(plhs[1]));
        for (int64_t j = 0; j < count; ++j) {
            const engine::MoleculeState &st = states[j];
            double *v = out + r * j;
            v[0] = st.x;
            v[1] = st.y;
            v[2] = st.z;
            v[3] = st.threshold;
            if (withGraphs) {
                v[4] = molecules[j].graph ? st.state + 1 : 0;
                v[5] = molecules[j].graph ? st.stateThreshold : 1;
            }
        }
    }
    if (nlhs > 2) {
        plhs[2] = column(merged.size());
        double *t = static_cast<double *>(mxGetData(plhs[2]));
        for (size_t i = 0; i < merged.size(); ++i) t[i] = merged[i].time;
    }
    if (nlhs > 3) {
        plhs[3] = column(merged.size());
        double *mo = static_cast<double *>(mxGetData(plhs[3]));
        for (size_t i = 0; i < merged.size(); ++i) mo[i] = merged[i].molecule;
    }
    if (withOpen && nlhs > 4) {
        // The open molecules still in the cylinder, in the order of the call.
        size_t kept = 0;
        for (size_t j = static_cast<size_t>(count); j < tasks.size(); ++j) kept += tasks[j].left < 0;
        const int width = withGraphs ? 8 : 6;
        plhs[4] = mxCreateDoubleMatrix_730(width, kept, mxREAL);
        double *out = static_cast<double *>(mxGetData(plhs[4]));
        for (size_t j = static_cast<size_t>(count); j < tasks.size(); ++j) {
            if (tasks[j].left >= 0) continue;
            const engine::MoleculeState &st = states[j];
            const bool g = molecules[j].graph != nullptr;
            const double row[8] = {st.x, st.y, st.z, st.threshold, static_cast<double>(molecules[j].index),
                                   static_cast<double>(tasks[j].row), g ? st.state + 1.0 : 0.0,
                                   g ? st.stateThreshold : 1.0};
            for (int i = 0; i < width; ++i) *out++ = row[i];
        }
    }
    if (withOpen && nlhs > 5) {
        plhs[5] = mxCreateDoubleMatrix_730(1, 1, mxREAL);
        *static_cast<double *>(mxGetData(plhs[5])) = next;
    }
    if (nlhs > photonStatesOut) {
        // Each photon's state, 1-based (0 for the background), as the times.
        plhs[photonStatesOut] = column(merged.size());
        double *st = static_cast<double *>(mxGetData(plhs[photonStatesOut]));
        for (size_t i = 0; i < merged.size(); ++i) st[i] = merged[i].state;
    }
    if (nlhs > photonStatesOut + 1) {
        // The changes of state, one a row: [time molecule from to].
        const size_t n = mergedEvents.size();
        plhs[photonStatesOut + 1] = mxCreateDoubleMatrix_730(n, 4, mxREAL);
        double *ev = static_cast<double *>(mxGetData(plhs[photonStatesOut + 1]));
        for (size_t i = 0; i < n; ++i) {
            ev[i] = mergedEvents[i].time;
            ev[i + n] = mergedEvents[i].molecule;
            ev[i + 2 * n] = mergedEvents[i].from;
            ev[i + 3 * n] = mergedEvents[i].to;
        }
    }
    trimWorkspace();
    restoreFpuState(&callerFpu);
}
