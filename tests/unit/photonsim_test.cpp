// photonsim's gateway on the host emulation: the same bits for any number
// of threads and any split into calls, the state it hands on, and bad
// input refused before anything is made.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <limits>
#include <thread>

#include "emulation.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

mxArray *doubles(const std::vector<double> &v, std::vector<size_t> dims) {
    mxArray *a = emu::makeArray(mxDOUBLE_CLASS, dims);
    if (!v.empty()) memcpy(mxGetData(a), v.data(), v.size() * sizeof(double));
    return a;
}

std::vector<double> valuesOf(const mxArray *a) {
    const double *p = static_cast<const double *>(mxGetData(a));
    return std::vector<double>(p, p + mxGetNumberOfElements(a));
}

struct Piece {
    std::vector<double> counts, state, times, molecule;
};

class Photonsim : public DeliverableTest {
protected:
    Photonsim() : DeliverableTest(PHOTONSIM_MEX) {}

    // [seed R H dt k channels threads kind w0 z0 times]
    std::vector<double> P = {3, 0.8, 2, 1e-5, 3, 2, 1, 1, 0.3, 0.9, 1};
    // Two molecules, a dark one, the background.
    std::vector<double> M = {1, 2, 7, 0, 300, 50, 10, 0, 2e5, 1e5, 0, 1200, 0.4, 0, 1, 0.25};

    Piece run(const std::vector<double> &p, const std::vector<double> &state, double first,
              double steps) {
        const size_t rows = M.size() / 4;
        emu::CallResult r =
            ok(4, {doubles(p, {1, p.size()}), doubles(M, {rows, 4}),
                   doubles(state, {state.empty() ? 0u : 4u, state.empty() ? 0u : rows}),
                   emu::makeDouble(first), emu::makeDouble(steps), doubles({}, {0, 0})});
        Piece got;
        if (r.failed) return got;
        got.counts = valuesOf(r.outputs[0]);
        got.state = valuesOf(r.outputs[1]);
        got.times = valuesOf(r.outputs[2]);
        got.molecule = valuesOf(r.outputs[3]);
        return got;
    }
};

TEST_F(Photonsim, SameBitsForAnyNumberOfThreads) {
    const Piece one = run(P, {}, 0, 131072);
    // 2, an odd count, 8, and every core the machine has.
    const double cores = std::max(1u, std::thread::hardware_concurrency());
    for (double threads : {2.0, 3.0, 8.0, cores}) {
        std::vector<double> p = P;
        p[6] = threads;
        const Piece many = run(p, {}, 0, 131072);
        EXPECT_EQ(one.counts, many.counts) << threads;
        EXPECT_EQ(one.state, many.state) << threads;
        EXPECT_EQ(one.times, many.times) << threads;
        EXPECT_EQ(one.molecule, many.molecule) << threads;
    }
    // Photons of every molecule that shines, and of the background; the
    // dark one gives none. Sorted by channel, then time; as many in each
    // channel as the counts say.
    const size_t bins = one.counts.size() / 2;
    double donors = 0;
    for (size_t b = 0; b < bins; ++b) donors += one.counts[b];
    ASSERT_GT(donors, 100);
    ASSERT_GT(one.times.size(), donors + 100);
    for (size_t i = 1; i < one.times.size(); ++i) {
        if (i != static_cast<size_t>(donors)) {
            EXPECT_LT(one.times[i - 1], one.times[i]) << i;
        }
    }
    std::vector<int> seen(8, 0);
    for (double m : one.molecule) seen[static_cast<int>(m)]++;
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    EXPECT_GT(seen[0], 0);
    EXPECT_EQ(seen[7], 0);
}

// An open volume: molecules that arrive within the call's later blocks and
// leave within them, shared out block by block, give the same bits for any
// number of threads.
TEST_F(Photonsim, OpenVolumeSameBitsForAnyNumberOfThreads) {
    // [D B E c]: c in molecules/um^3 (about 8 in the cylinder, most of
    // them gone within a block).
    const std::vector<double> O = {3000, 2e5, 0.3, 2};
    auto call = [&](double threads) {
        std::vector<double> p = P;
        p[6] = threads;
        const size_t rows = M.size() / 4;
        emu::CallResult r = ok(6, {doubles(p, {1, p.size()}), doubles(M, {rows, 4}), doubles({}, {0, 0}),
                                   emu::makeDouble(0), emu::makeDouble(3 * 16384 + 5), doubles({}, {0, 0}),
                                   doubles(O, {1, 4}), doubles({}, {0, 0}), emu::makeDouble(1)});
        std::vector<std::vector<double>> got;
        for (int i = 0; i < 6 && !r.failed; ++i) got.push_back(valuesOf(r.outputs[i]));
        return got;
    };
    const auto one = call(1);
    ASSERT_EQ(one.size(), 6u);
    // Molecules arrived after the start (numbered past those at the start)
    // and some left: the open state holds fewer than were numbered.
    const double numbered = one[5][0] - 1, alive = static_cast<double>(one[4].size() / 6);
    EXPECT_GT(numbered, alive + 10);
    EXPECT_GT(alive, 2);
    const double cores = std::max(1u, std::thread::hardware_concurrency());
    for (double threads : {2.0, 3.0, cores}) {
        const auto many = call(threads);
        ASSERT_EQ(many.size(), 6u);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(one[i], many[i]) << threads << " threads, output " << i;
    }
}

// FNV-1a over the bytes of doubles.
uint64_t digest(const std::vector<double> &v, uint64_t h = 1469598103934665603ULL) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(v.data());
    for (size_t i = 0; i < v.size() * sizeof(double); ++i) h = (h ^ p[i]) * 1099511628211ULL;
    return h;
}

// The same bits on every build (the Linux emulation, the Windows DLLs
// under Wine): the engine uses no libm in its hot
// path. The digest was made on Linux.
TEST_F(Photonsim, TheSameBitsOnEveryBuild) {
    const Piece p = run(P, {}, 0, 20000);
    uint64_t h = digest(p.counts);
    h = digest(p.state, h);
    h = digest(p.times, h);
    h = digest(p.molecule, h);
    EXPECT_EQ(h, 0xe1e8558a7da2a9deULL) << std::hex << h << " over " << p.times.size() << " photons";
}

TEST_F(Photonsim, CallsOfWholeBlocksContinueEachOther) {
    const Piece whole = run(P, {}, 0, 3 * 16384 + 5);
    const Piece a = run(P, {}, 0, 16384);
    const Piece b = run(P, a.state, 16384, 2 * 16384 + 5);
    EXPECT_EQ(whole.state, b.state);
    // Bins of 3 steps: bin 5461 is shared by the two calls.
    std::vector<double> joined;
    const size_t wb = whole.counts.size() / 2, ab = a.counts.size() / 2, bb = b.counts.size() / 2;
    ASSERT_EQ(ab + bb - 1, wb);
    for (int c = 0; c < 2; ++c) {
        for (size_t i = 0; i < wb; ++i) {
            double n = 0;
            if (i < ab) n += a.counts[c * ab + i];
            if (i + 1 >= ab) n += b.counts[c * bb + i + 1 - ab];
            EXPECT_EQ(n, whole.counts[c * wb + i]) << c << " " << i;
        }
    }
    EXPECT_EQ(whole.times.size(), a.times.size() + b.times.size());
}

TEST_F(Photonsim, NormalsAreTheWalksOwn) {
    emu::CallResult r = ok(1, {emu::makeDouble(9), emu::makeDouble(5)});
    const std::vector<double> n = valuesOf(r.outputs[0]);
    ASSERT_EQ(n.size(), 5u);
    for (double v : n) EXPECT_TRUE(fabs(v) < 10);
    r = ok(1, {emu::makeDouble(9), emu::makeDouble(4)});
    EXPECT_EQ(valuesOf(r.outputs[0]), std::vector<double>(n.begin(), n.begin() + 4));
}

// Each bad input: the message names it, and nothing is made or changed.
TEST_F(Photonsim, BadInputIsRefusedBeforeAnythingIsMade) {
    auto with = [&](int i, double v) {
        std::vector<double> p = P;
        p[i] = v;
        return p;
    };
    struct Case {
        std::vector<double> p, m, state;
        double first, steps;
        const char *says;
    } cases[] = {
        {with(0, -1), M, {}, 0, 10, "seed"},
        {with(0, 0.5), M, {}, 0, 10, "seed"},
        {with(1, 0), M, {}, 0, 10, "R, H and dt"},
        {with(2, 1e300), M, {}, 0, 10, "R, H and dt"},
        {with(2, kInf), M, {}, 0, 10, "R, H and dt"},
        {with(3, kNaN), M, {}, 0, 10, "R, H and dt"},
        {with(4, 0), M, {}, 0, 10, "BinSteps"},
        {with(5, 3), M, {}, 0, 10, "channels"},
        {with(6, 0), M, {}, 0, 10, "Threads"},
        {with(6, 1025), M, {}, 0, 10, "Threads"},
        {with(7, 5), M, {}, 0, 10, "profile kind"},
        {with(8, -1), M, {}, 0, 10, "W0"},
        {with(9, 0), M, {}, 0, 10, "Z0"},
        {with(10, 2), M, {}, 0, 10, "times flag"},
        {P, {1, 2, 3, 4, 5, -1, 7, 8}, {}, 0, 10, "each row of M"},
        {P, {1, 2, 3, 4, 5, 6, 7, 1.5}, {}, 0, 10, "each row of M"},
        {P, {1.5, 2, 3, 0}, {}, 0, 10, "each row of M"},
        {P, M, {}, 16384, 10, "only at the start"},
        {P, M, {}, 100, 10, "multiple of 16384"},
        {P, M, {}, 0, 0, "STEPS"},
        {P, M, {}, 0, 524289, "STEPS"},
        {P, M, std::vector<double>(16, 0.0), 0, 10, "threshold"},
        {P, M, {0, 0, 5, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 10, "outside the cylinder"},
    };
    for (const Case &c : cases) {
        const size_t rows = c.m.size() / 4;
        const size_t stateCols = c.state.empty() ? 0 : c.state.size() / 4;
        const emu::CallResult r =
            call(4, {doubles(c.p, {1, c.p.size()}), doubles(c.m, {rows, 4}),
                     doubles(c.state, {c.state.empty() ? 0u : 4u, stateCols}), emu::makeDouble(c.first),
                     emu::makeDouble(c.steps), doubles({}, {0, 0})});
        EXPECT_TRUE(r.failed) << c.says;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        EXPECT_FALSE(createsSomething(r)) << c.says;
    }
    // Wrong shapes and classes.
    const emu::CallResult shapes[] = {
        call(1, {emu::makeDouble(1)}),
        call(1, {doubles(P, {1, 11}), emu::makeSingle(1), doubles({}, {0, 0}), emu::makeDouble(0),
                 emu::makeDouble(10), doubles({}, {0, 0})}),
        call(5, {doubles(P, {1, 11}), doubles(M, {4, 4}), doubles({}, {0, 0}), emu::makeDouble(0),
                 emu::makeDouble(10), doubles({}, {0, 0})}),
        call(1, {doubles(P, {1, 11}), doubles(M, {4, 4}), doubles({}, {0, 0}), emu::makeDouble(0),
                 emu::makeDouble(10), doubles({0.5}, {1, 1})}),
        call(1, {emu::makeDouble(1), emu::makeDouble(0x1p29)}),
        call(1, {emu::makeString("x"), emu::makeDouble(3)}),
    };
    for (const emu::CallResult &r : shapes) {
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.error.rfind("photonsim: ", 0), 0u) << r.error;
        EXPECT_FALSE(createsSomething(r)) << r.error;
    }
}

// Molecules with states: two that switch between FRET states of one D at
// k dt of 0.05 and 0.5, one whose states differ in D (walked step by
// step) and bleaches, a molecule without states and the background. The
// bits are those of one thread on any number of threads, and calls of
// whole blocks continue each other, states and events included.
class PhotonsimStates : public Photonsim {
protected:
    // [seed R H dt k channels threads kind w0 z0 times]; the walk is slow
    // against the cylinder's size, so re-entries and switches both occur.
    std::vector<double> Q = {5, 0.6, 1.5, 1e-5, 4, 2, 1, 1, 0.3, 0.9, 1};
    // [index D B E graph]
    std::vector<double> MS = {1, 2, 3, 4, 0, 50, 50, 50, 50, 0, 1e5, 1e5, 1e5, 1e5, 0,
                              0.2, 0.2, 0.2, 0.2, 0.3, 1, 2, 3, 0, 0};
    struct Run {
        Piece piece;
        std::vector<double> photonStates, events;
    };

    mxArray *graphCell(bool fourth = false) {
        // n x (2n+4): [K Kx B E D start]
        const std::vector<double> a = {0, 2e3, 3e3, 0, 0, 0, 0, 0, 2e5, 1e5, 0.1, 0.9, 60, 60, 0.4, 0.6};
        const std::vector<double> b = {0, 2e4, 3e4, 0, 0, 0, 0, 0, 2e5, 1e5, 0.1, 0.9, 60, 60, 0.4, 0.6};
        // Three states: bright, dark (light drives it there), bleached.
        const std::vector<double> c = {0, 5e3, 0, 0, 0, 0, 0, 0, 0,      // K: dark to bright
                                       0, 0, 0, 4e4, 0, 0, 2e3, 0, 0,    // Kx: to dark, bleached
                                       3e5, 0, 0, 0.5, 0.5, 0.5, 200, 20, 100, 1, 0, 0};
        // Two equally bright FRET states switching at k dt = 0.5.
        const std::vector<double> d = {0, 5e4, 5e4, 0, 0, 0, 0, 0, 1.5e5, 1.5e5, 0.2, 0.8, 60, 60, 0.5, 0.5};
        mxArray *cell = emu::makeCell({1, fourth ? 4u : 3u});
        emu::setCell(cell, 0, doubles(a, {2, 8}));
        emu::setCell(cell, 1, doubles(b, {2, 8}));
        emu::setCell(cell, 2, doubles(c, {3, 10}));
        if (fourth) emu::setCell(cell, 3, doubles(d, {2, 8}));
        return cell;
    }

    Run runStates(const std::vector<double> &p, const std::vector<double> &state, double first,
                  double steps, const std::vector<double> *ms = nullptr) {
        const std::vector<double> &M = ms ? *ms : MS;
        const size_t rows = M.size() / 5;
        emu::CallResult r =
            ok(6, {doubles(p, {1, p.size()}), doubles(M, {rows, 5}),
                   doubles(state, {state.empty() ? 0u : 6u, state.empty() ? 0u : rows}),
                   emu::makeDouble(first), emu::makeDouble(steps), doubles({}, {0, 0}), graphCell(ms != nullptr)});
        Run got;
        if (r.failed) return got;
        got.piece.counts = valuesOf(r.outputs[0]);
        got.piece.state = valuesOf(r.outputs[1]);
        got.piece.times = valuesOf(r.outputs[2]);
        got.piece.molecule = valuesOf(r.outputs[3]);
        got.photonStates = valuesOf(r.outputs[4]);
        got.events = valuesOf(r.outputs[5]);
        return got;
    }
};

TEST_F(PhotonsimStates, SameBitsForAnyNumberOfThreads) {
    const Run one = runStates(Q, {}, 0, 3 * 16384 + 7);
    const double cores = std::max(1u, std::thread::hardware_concurrency());
    for (double threads : {2.0, 3.0, 8.0, cores}) {
        std::vector<double> q = Q;
        q[6] = threads;
        const Run many = runStates(q, {}, 0, 3 * 16384 + 7);
        EXPECT_EQ(one.piece.counts, many.piece.counts) << threads;
        EXPECT_EQ(one.piece.state, many.piece.state) << threads;
        EXPECT_EQ(one.piece.times, many.piece.times) << threads;
        EXPECT_EQ(one.piece.molecule, many.piece.molecule) << threads;
        EXPECT_EQ(one.photonStates, many.photonStates) << threads;
        EXPECT_EQ(one.events, many.events) << threads;
    }
    // Every photon's state is one its molecule has: 1..2 for molecules 1
    // and 2, 1 for the bright state of molecule 3 (the dark and bleached
    // ones give none), 1 for molecule 4, 0 for the background.
    ASSERT_EQ(one.photonStates.size(), one.piece.times.size());
    std::vector<int> seen(4 * 4, 0);
    for (size_t i = 0; i < one.photonStates.size(); ++i) {
        const int m = static_cast<int>(one.piece.molecule[i]), st = static_cast<int>(one.photonStates[i]);
        ASSERT_TRUE(m >= 0 && m <= 4 && st >= 0 && st <= 3) << m << " " << st;
        if (m == 0) {
            EXPECT_EQ(st, 0);
        } else if (m >= 3) {
            EXPECT_EQ(st, 1) << m;
        } else {
            EXPECT_GE(st, 1);
        }
        if (m > 0 && m < 4) seen[4 * m + st]++;
    }
    EXPECT_GT(seen[4 * 1 + 1], 0);
    EXPECT_GT(seen[4 * 1 + 2], 0);
    EXPECT_GT(seen[4 * 2 + 2], 0);
    // Events [time molecule from to], by time: the four starts at 0 (from
    // 0), switches of molecules 1 to 3, each from the state the last event
    // left it in, or from a fresh state after a re-entry (from 0).
    const size_t n = one.events.size() / 4;
    ASSERT_GT(n, 100u);
    std::vector<int> now(5, -1), switches(5, 0);
    for (size_t i = 0; i < n; ++i) {
        const double t = one.events[i];
        const int m = static_cast<int>(one.events[i + n]);
        const int from = static_cast<int>(one.events[i + 2 * n]), to = static_cast<int>(one.events[i + 3 * n]);
        if (i > 0) {
            EXPECT_LE(one.events[i - 1], t);
        }
        ASSERT_TRUE(m >= 1 && m <= 3) << m;
        EXPECT_NE(from, to);
        if (from == 0) {
            if (now[m] < 0) {
                EXPECT_EQ(t, 0.0);
            }
        } else {
            EXPECT_EQ(from, now[m]) << i;
            switches[m]++;
        }
        now[m] = to;
    }
    EXPECT_GT(switches[1], 100);
    EXPECT_GT(switches[2], switches[1] * 5);
    EXPECT_EQ(one.piece.state[6 * 2 + 4], now[3]);  // the state handed on
    EXPECT_EQ(one.piece.state[6 * 3 + 4], 0.0);     // none without a graph
}

// Each photon carries the state its molecule is in at the photon's time,
// as the events tell it (the last one before), also in the steps where the
// state changes: states of unequal brightness (molecules 1 and 2), of
// light-driven exits and different D (3), and equally bright ones at
// k dt = 0.5 (4, instead of the molecule without states).
TEST_F(PhotonsimStates, EachPhotonHasTheStateOfItsMoleculeAtItsTime) {
    std::vector<double> ms = MS;
    ms[4 * 5 + 3] = 4;  // molecule 4's graph (column 5, row 4)
    const Run r = runStates(Q, {}, 0, 2 * 16384 + 7, &ms);
    const size_t n = r.events.size() / 4;
    std::vector<std::vector<std::pair<double, int>>> timeline(5);
    for (size_t i = 0; i < n; ++i) {
        timeline[static_cast<int>(r.events[i + n])].push_back({r.events[i], static_cast<int>(r.events[i + 3 * n])});
    }
    std::vector<int> checked(5, 0), changing(5, 0);
    const double dt = Q[3];
    for (size_t i = 0; i < r.photonStates.size(); ++i) {
        const int m = static_cast<int>(r.piece.molecule[i]);
        if (m == 0) continue;
        const double t = r.piece.times[i];
        const auto &line = timeline[m];
        auto after = std::lower_bound(line.begin(), line.end(), std::make_pair(t, -1));
        ASSERT_TRUE(after != line.begin()) << m << " " << t;
        EXPECT_EQ(r.photonStates[i], (after - 1)->second) << m << " " << t;
        checked[m]++;
        // A photon in a step where its molecule changes state.
        const double step = ceil(t / dt) - 1;
        const bool before = (after - 1)->first > step * dt;
        const bool next = after != line.end() && after->first <= (step + 1) * dt;
        if (before || next) changing[m]++;
    }
    for (int m = 1; m <= 4; ++m) EXPECT_GT(checked[m], 100) << m;
    EXPECT_GT(changing[2], 20);
    EXPECT_GT(changing[4], 50);
}

TEST_F(PhotonsimStates, CallsOfWholeBlocksContinueEachOther) {
    const Run whole = runStates(Q, {}, 0, 3 * 16384);
    const Run a = runStates(Q, {}, 0, 16384);
    const Run b = runStates(Q, a.piece.state, 16384, 2 * 16384);
    ASSERT_EQ(a.piece.state.size(), 6u * 5u);
    EXPECT_EQ(whole.piece.state, b.piece.state);
    std::vector<double> times = a.piece.times, states = a.photonStates;
    // Calls list their photons by channel, then time: compare the donor's
    // and the acceptor's of both calls with the whole's.
    std::vector<double> joined;
    for (const Run *r : {&a, &b}) joined.insert(joined.end(), r->photonStates.begin(), r->photonStates.end());
    std::vector<double> all = whole.photonStates;
    std::sort(joined.begin(), joined.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(joined, all);
    EXPECT_EQ(whole.events.size(), a.events.size() + b.events.size());
    EXPECT_EQ(whole.piece.times.size(), a.piece.times.size() + b.piece.times.size());
}

TEST_F(PhotonsimStates, BadGraphsAreRefused) {
    auto callWith = [&](mxArray *graphs, const std::vector<double> &m) {
        return call(6, {doubles(Q, {1, Q.size()}), doubles(m, {m.size() / 5, 5}), doubles({}, {0, 0}),
                        emu::makeDouble(0), emu::makeDouble(10), doubles({}, {0, 0}), graphs});
    };
    auto one = [&](const std::vector<double> &g, size_t n, size_t cols) {
        mxArray *cell = emu::makeCell({1, 1});
        emu::setCell(cell, 0, doubles(g, {n, cols}));
        return cell;
    };
    const std::vector<double> m1 = {1, 50, 1e5, 0.2, 1};
    const struct {
        mxArray *graphs;
        std::vector<double> m;
    } cases[] = {
        {one({1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0.5, 0.5}, 2, 8), m1},   // a diagonal
        {one({0, 1, -1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0.5, 0.5}, 2, 8), m1},  // a negative rate
        {one({0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0.5, 0.6}, 2, 8), m1},   // start sums to 1.1
        {one({0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 2, 1, 1, 0.5, 0.5}, 2, 8), m1},   // E = 2
        {one({0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1}, 2, 7), m1},             // a column short
        {one({0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0.5, 0.5}, 2, 8), {1, 50, 1e5, 0.2, 2}},  // no graph 2
        {one({0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0.5, 0.5}, 2, 8), {0, 0, 1e5, 0.2, 1}},   // background
        {emu::makeDouble(1), m1},
    };
    for (const auto &c : cases) {
        const emu::CallResult r = callWith(c.graphs, c.m);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.error.rfind("photonsim: ", 0), 0u) << r.error;
        EXPECT_FALSE(createsSomething(r)) << r.error;
    }
}

// The detection pass: a PIE run's photons come back sorted by channel and
// time with nanotimes within the period, the same on every call; bad input
// is refused before anything is made.
TEST_F(Photonsim, DetectionPass) {
    // [seed duration channels typed pulsed alternation T delay alexPeriod tD
    //  irfKind irfMean irfWidth leakage afterpulseKind afterpulseMean]
    const std::vector<double> D = {4, 0.01, 2, 1, 1, 2, 25e-9, 12.5e-9, 0, 0, 0, 1e-9, 1e-10, 0.05, 0, 1e-6};
    // Photons of molecule 1 in the donor channel, 0.1 us apart, and one of the background.
    std::vector<double> photons;
    const size_t n = 1000;
    for (size_t i = 0; i < n; ++i) photons.push_back(1e-7 * (i + 1));
    photons.push_back(5e-3);
    std::vector<double> column(photons.size() * 3, 0.0);
    for (size_t i = 0; i < photons.size(); ++i) {
        column[i] = photons[i];
        column[photons.size() + i] = i < n ? 1 : 0;
    }
    std::sort(column.begin(), column.begin() + static_cast<std::ptrdiff_t>(photons.size()));
    const std::vector<double> emitters = {1e5, 0.4, 1e5, 5e3, 2.05e5, 4e-9, 3e-9};
    const std::vector<double> detectors = {0.9, 0.8, 2e-8, 2e-8, 0.01, 0.01, 100, 100, 1e-11, 1e-11};
    auto detect = [&](const std::vector<double> &d, const std::vector<double> &ph, const std::vector<double> &em,
                      const std::vector<double> &det) {
        return call(4, {emu::makeString("detect"), doubles(d, {1, d.size()}), doubles(ph, {ph.size() / 3, 3}),
                        doubles(em, {em.size() / 7, 7}), doubles(det, {det.size() / 5, 5}), doubles({}, {0, 0}),
                        doubles({}, {0, 0})});
    };
    const emu::CallResult r = detect(D, column, emitters, detectors);
    ASSERT_FALSE(r.failed) << r.error;
    const std::vector<double> t = valuesOf(r.outputs[0]), ch = valuesOf(r.outputs[2]), nano = valuesOf(r.outputs[3]);
    ASSERT_GT(t.size(), n / 2);
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_TRUE(nano[i] >= 0 && nano[i] < 25e-9);
        if (i > 0) {
            EXPECT_TRUE(ch[i] > ch[i - 1] || (ch[i] == ch[i - 1] && t[i] >= t[i - 1]));
        }
    }
    const emu::CallResult again = detect(D, column, emitters, detectors);
    EXPECT_EQ(valuesOf(again.outputs[0]), t);
    // Each count names the photon it comes from (its molecule), or none (0:
    // the dark counts and afterpulses, of molecule 0).
    const emu::CallResult traced =
        call(5, {emu::makeString("detect"), doubles(D, {1, D.size()}), doubles(column, {column.size() / 3, 3}),
                 doubles(emitters, {1, 7}), doubles(detectors, {2, 5}), doubles({}, {0, 0}), doubles({}, {0, 0})});
    ASSERT_FALSE(traced.failed) << traced.error;
    const std::vector<double> who = valuesOf(traced.outputs[1]), source = valuesOf(traced.outputs[4]);
    size_t none = 0;
    for (size_t i = 0; i < who.size(); ++i) {
        if (source[i] == 0) {
            ++none;
            EXPECT_EQ(who[i], 0);
        } else {
            EXPECT_EQ(who[i], column[photons.size() + static_cast<size_t>(source[i]) - 1]);
        }
    }
    EXPECT_GT(none, 0u);
    auto with = [](std::vector<double> v, size_t i, double x) {
        v[i] = x;
        return v;
    };
    // A fourth column names each photon's emitter row (its molecule in its
    // state): row 2, dark under both lasers, leaves only the counts of no
    // photon; a molecule's photon without a row is refused.
    std::vector<double> rows = column;
    for (size_t i = 0; i < photons.size(); ++i) rows.push_back(i < n ? 2 : 0);
    std::vector<double> two = {1e5, 0, 0.4, 0, 1e5, 0, 5e3, 0, 2.05e5, 2.05e5, 4e-9, 0, 3e-9, 0};
    auto detectRows = [&](const std::vector<double> &ph) {
        return call(5, {emu::makeString("detect"), doubles(D, {1, D.size()}), doubles(ph, {ph.size() / 4, 4}),
                        doubles(two, {2, 7}), doubles(detectors, {2, 5}), doubles({}, {0, 0}), doubles({}, {0, 0})});
    };
    const emu::CallResult dark = detectRows(rows);
    ASSERT_FALSE(dark.failed) << dark.error;
    for (double m : valuesOf(dark.outputs[1])) EXPECT_EQ(m, 0);
    std::vector<double> first = rows;
    std::fill(first.begin() + 3 * photons.size(), first.begin() + 3 * photons.size() + n, 1.0);
    const emu::CallResult lit = detectRows(first);
    ASSERT_FALSE(lit.failed) << lit.error;
    const std::vector<double> litWho = valuesOf(lit.outputs[1]);
    EXPECT_GT(std::count(litWho.begin(), litWho.end(), 1.0), static_cast<std::ptrdiff_t>(n / 2));
    const emu::CallResult rowless = detectRows(with(rows, 3 * photons.size(), 0));
    EXPECT_TRUE(rowless.failed);
    EXPECT_NE(rowless.error.find("emitter"), std::string::npos) << rowless.error;
    std::vector<double> unsorted = column;
    std::swap(unsorted[0], unsorted[1]);
    struct Case {
        emu::CallResult r;
        const char *says;
    } cases[] = {
        {detect(with(D, 2, 3), column, emitters, detectors), "1 or 2 channels"},
        {detect(with(D, 6, 0), column, emitters, detectors), "laser period"},
        {detect(with(D, 7, 30e-9), column, emitters, detectors), "PIE"},
        {detect(with(D, 13, -1), column, emitters, detectors), "leakage"},
        {detect(D, unsorted, emitters, detectors), "sorted"},
        {detect(D, with(column, photons.size(), 2), emitters, detectors), "emitter"},
        {detect(D, column, with(emitters, 4, 1e5), detectors), "rate no lower"},
        {detect(D, column, emitters, with(detectors, 0, 0)), "efficiency"},
        {detect(D, column, emitters, with(detectors, 6, 1e12)), "dark counts"},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(c.r.failed) << c.says;
        EXPECT_NE(c.r.error.find(c.says), std::string::npos) << c.r.error;
        EXPECT_FALSE(createsSomething(c.r)) << c.says;
    }
}

// The host fails to make an output: the call ends with its message and
// the next call gives what it would have given.
TEST_F(Photonsim, AHostFailureLosesNothing) {
    const Piece want = run(P, {}, 0, 20000);
    for (int n = 1; n <= 4; ++n) {
        emu::failOperation("mxCreateDoubleMatrix_730", n, "out of memory");
        const emu::CallResult r =
            call(4, {doubles(P, {1, 11}), doubles(M, {4, 4}), doubles({}, {0, 0}), emu::makeDouble(0),
                     emu::makeDouble(20000), doubles({}, {0, 0})});
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.error, "out of memory");
        emu::failOperation("", 0, "");
        const Piece again = run(P, {}, 0, 20000);
        EXPECT_EQ(again.times, want.times);
        EXPECT_EQ(again.counts, want.counts);
    }
}

}  // namespace
