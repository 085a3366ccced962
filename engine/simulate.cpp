#include "simulate.h"

#include <math.h>

#include <vector>

namespace engine {

namespace {

// Normals are made for this many steps at a time, in a buffer that stays
// in the first-level cache.
constexpr int64_t kChunkSteps = 256;

// The re-entry points of the current block, made kEntryBatch at a time.
struct Entries {
    double x[kEntryBatch], y[kEntryBatch], z[kEntryBatch];
    uint64_t made = 0;
    int next = kEntryBatch;
};

// What a piece of a step emits: its photons' molecule and state, and the
// acceptor's share of them.
struct Emitter {
    uint32_t molecule;
    uint32_t state;
    double efficiency;
};

inline void emit(const Experiment &ex, const Emitter &e, EventStream &events, int64_t step,
                 double fraction, Tally &t) {
    uint32_t channel = 0;
    if (ex.channels == 2) {
        if (e.efficiency >= 1.0) {
            channel = 1;
        } else if (e.efficiency > 0.0) {
            channel = events.uniform() < e.efficiency ? 1 : 0;
        }
    }
    const int64_t bin = step / ex.binSteps - t.firstBin;
    const size_t cell = static_cast<size_t>(channel * t.bins + bin);
    if (t.shared != nullptr) {
        t.shared[cell].fetch_add(1, std::memory_order_relaxed);
    } else {
        t.counts[cell] += 1.0;
    }
    if (ex.times) {
        const double time = (static_cast<double>(step) + fraction) * ex.step;
        t.photons.push_back(Photon{time, e.molecule, channel, e.state});
    }
}

// The photons of the piece (from, to] of a step (fractions of it) over
// which the rate and the channel law are constant, a its expected count:
// the running integral of the rate passes the threshold left over from
// earlier pieces, then the thresholds of fresh exponentials, each crossing
// a photon at the fraction of the step where it happens. Most pieces cost
// a comparison and a subtraction.
inline void photonsOfSegment(const Experiment &ex, const Emitter &e, EventStream &events,
                             MoleculeState &s, int64_t step, double from, double to, double a,
                             Tally &t) {
    if (s.threshold > a) {
        s.threshold -= a;
        return;
    }
    const double width = to - from;
    double at = 0;  // the integral used up within the piece
    do {
        at += s.threshold;
        emit(ex, e, events, step, from + width * (at / a), t);
        s.threshold = events.exponential();
    } while (at + s.threshold <= a);
    s.threshold -= a - at;
}

// The photons of a whole step of one molecule without states, of expected
// count a.
inline void photonsOfStep(const Experiment &ex, const Molecule &m, EventStream &events,
                          MoleculeState &s, int64_t step, double a, Tally &t) {
    const Emitter e{m.index, m.index == 0 ? 0u : 1u, m.efficiency};
    photonsOfSegment(ex, e, events, s, step, 0.0, 1.0, a, t);
}

// The draws of a molecule's states in one block: exponentials (kStates)
// and uniforms (kChoices), each read in order, made 32 at a time in vector
// lanes, Philox and logs alike (a change of state, rare per step, would
// otherwise wait on a scalar log).
constexpr int kStateBatch = 32;
struct StateDraws {
    Key key{0, 0};
    uint32_t block = 0;
    double exponentials[kStateBatch], uniforms[kStateBatch];
    uint64_t madeExponentials = 0, madeUniforms = 0;
    int nextExponential = kStateBatch, nextUniform = kStateBatch;

    void start(const Key &k, uint32_t b) {
        key = k;
        block = b;
        madeExponentials = madeUniforms = 0;
        nextExponential = nextUniform = kStateBatch;
    }

    double exponential() {
        if (nextExponential == kStateBatch) refillExponentials();
        return exponentials[nextExponential++];
    }
    double uniform() {
        if (nextUniform == kStateBatch) refillUniforms();
        return uniforms[nextUniform++];
    }
    // The refills out of line: inlined, their registers would push the
    // states' loop's own out to memory.
    __attribute__((noinline)) void refillExponentials() {
        streamUniforms(key, block, kStates, madeExponentials, kStateBatch, true, exponentials);
        madeExponentials += kStateBatch;
        nextExponential = 0;
    }
    __attribute__((noinline)) void refillUniforms() {
        streamUniforms(key, block, kChoices, madeUniforms, kStateBatch, false, uniforms);
        madeUniforms += kStateBatch;
        nextUniform = 0;
    }
};

// A state drawn from the cumulative start probabilities by a uniform: the
// first i with u < start[i] (the last if none), counted without a branch
// since start does not decrease: which state an entering molecule draws
// cannot be predicted, and a mispredicted exit from the search costs more
// than the comparisons.
inline int drawnState(const StateGraph &g, double u) {
    int i = 0;
    for (int c = 0; c < g.n - 1; ++c) i += !(u < g.start[c]);
    return i;
}

// The state a molecule leaves state i for, its ways out summing to exit at
// excitation w: one uniform of the states' draws splits exit among them,
// drawn only where there is a choice.
inline int exitState(const StateGraph &g, int i, double w, double exit, StateDraws &states) {
    int j = g.only[i];  // a state with one way out needs no choice
    if (j >= 0) return j;
    double u = states.uniform() * exit;
    const double *k = &g.k[static_cast<size_t>(i) * g.n], *kx = &g.kx[static_cast<size_t>(i) * g.n];
    j = i;
    for (int c = 0; c < g.n; ++c) {
        const double r = k[c] + w * kx[c];
        if (c == i || !(r > 0)) continue;
        j = c;  // the last way out, should rounding leave u above all
        u -= r;
        if (u < 0) break;
    }
    return j;
}

// A molecule that enters (or re-enters) is a new one: its state is drawn
// afresh, at the start of the step in which it is there. The unused part
// of the old one's threshold serves as the new one's: by the exponential's
// lack of memory it is a fresh exponential, independent of all before (as
// the photons' threshold is).
inline int enteredState(const Experiment &ex, const Molecule &m, StateDraws &states, int64_t step,
                        Tally &t) {
    const int state = drawnState(*m.graph, states.uniform());
    if (ex.events) {
        t.events.push_back(Event{static_cast<double>(step) * ex.step, m.index, 0,
                                 static_cast<uint32_t>(state + 1), step});
    }
    return state;
}

// One step of a molecule with states at the excitation w: the exit rate
// of the current state uses up its threshold, and where it crosses, the
// molecule changes state at that fraction of the step, to j with the share
// K(i,j) + w Kx(i,j) of the exit rate (competing exponentials); between
// changes, the photons of each piece at that state's rate and channel law.
// Exact for any rate times dt.
inline void statesOfStep(const Experiment &ex, const Molecule &m, EventStream &events,
                         StateDraws &states, MoleculeState &s, int64_t step, double w, Tally &t) {
    const StateGraph &g = *m.graph;
    double from = 0;
    for (;;) {
        const int i = s.state;
        const double exit = g.exitK[i] + w * g.exitKx[i];
        const double left = exit * (1.0 - from);
        const Emitter e{m.index, static_cast<uint32_t>(i + 1), g.efficiency[i]};
        if (s.stateThreshold > left) {
            s.stateThreshold -= left;
            photonsOfSegment(ex, e, events, s, step, from, 1.0, g.rate[i] * w * (1.0 - from), t);
            return;
        }
        double to = from + s.stateThreshold / exit;
        to = to < 1.0 ? to : 1.0;
        photonsOfSegment(ex, e, events, s, step, from, to, g.rate[i] * w * (to - from), t);
        const int j = exitState(g, i, w, exit, states);
        if (ex.events && j != i) {
            t.events.push_back(Event{(static_cast<double>(step) + to) * ex.step, m.index,
                                     static_cast<uint32_t>(i + 1), static_cast<uint32_t>(j + 1), step});
        }
        s.state = j;
        s.stateThreshold = states.exponential();
        from = to;
    }
}

// Where a chunk's molecule takes a new state: from `at`, the integral of
// the photons' rate from the start of chunk step `step`, which is at the
// fraction `fraction` of that step, on it is in `state` (an entry: at the
// step's start, at 0).
struct Mark {
    int64_t step;
    double fraction, at;
    int state;
};

// Stored field by field: a Mark built aside and copied in whole would be
// read back before its parts' stores have left, which stalls.
inline void addMark(std::vector<Mark> &marks, int64_t step, double fraction, double at, int state) {
    marks.emplace_back();
    Mark &k = marks.back();
    k.step = step;
    k.fraction = fraction;
    k.at = at;
    k.state = state;
}

// The states of a chunk's n steps, w the excitation of each; entered: the
// `entries` steps (chunk-local) at whose start a new molecule entered. The
// states do not depend on the photons, so they are drawn first, in time
// order: their changes and entries go to marks, and a[k] gets the integral
// of the photons' rate over step k (its pieces summed where the state
// changes within it). A state that light does not drive out of (no Kx)
// leaves at the same rate every step, so the step of its next change is
// known and the steps up to it cost nothing here when all states are
// equally bright (sameRate: the caller has set a to that rate times w,
// and only steps with changes are summed again).
__attribute__((noinline)) void statesOfChunk(const Experiment &ex, const Molecule &m, StateDraws &states,
                                             MoleculeState &s, int64_t step, const double *w, int64_t n,
                                             const int64_t *entered, int64_t entries, bool sameRate, double *a,
                                             std::vector<Mark> &marks, Tally &t) {
    const StateGraph &g = *m.graph;
    const double *exitK = g.exitK.data(), *exitKx = g.exitKx.data(), *rate = g.rate.data();
    const double *inverseExit = g.inverseExitK.data();
    int i = s.state;
    double left = s.stateThreshold;
    int64_t e = 0;
    for (int64_t j = 0; j < n;) {
        if (e < entries && entered[e] == j) {
            i = enteredState(ex, m, states, step + j, t);
            addMark(marks, j, 0.0, 0.0, i);
            ++e;
        }
        const int64_t until = e < entries ? entered[e] : n;
        if (exitKx[i] == 0) {
            // Steps j .. to-1 keep the state: left stays above the exit rate
            // for the whole number of exits it holds.
            int64_t to = until;
            const double exit = exitK[i];
            if (exit > 0) {
                // (Where left is a whole number of exits the change falls at
                // the start of the next step, 0x1p-1000 in: the same law.)
                const double steps = left * inverseExit[i];
                if (steps < static_cast<double>(until - j)) to = j + static_cast<int64_t>(steps);
            }
            if (!sameRate) {
                for (int64_t k = j; k < to; ++k) a[k] = rate[i] * w[k];
            }
            // What the steps used of the threshold; rounding must not take
            // it to 0 or below (the change is then at the next step's start).
            left -= exit * static_cast<double>(to - j);
            left = left > 0 ? left : 0x1p-1000;
            j = to;
            if (j == until) continue;
        } else {
            for (; j < until; ++j) {
                const double exit = exitK[i] + w[j] * exitKx[i];
                if (!(left > exit)) break;
                left -= exit;
                if (!sameRate) a[j] = rate[i] * w[j];
            }
            if (j == until) continue;
        }
        // Changes within step j: the exit rate uses up the threshold, and
        // where it crosses, the molecule goes to c with the share
        // K(i,c) + w Kx(i,c) of the exit rate (competing exponentials).
        // Exact for any rate times dt.
        // (A constant exit rate's inverse is at hand: a product instead of
        // a quotient, which would hold up the changes that follow.)
        const double wj = w[j], aj = a[j];
        double from = 0, at = 0;
        for (;;) {
            const double exit = exitK[i] + wj * exitKx[i];
            const double rest = exit * (1.0 - from);
            const double r = sameRate ? aj : rate[i] * wj;  // the photons' rate
            if (left > rest) {
                left -= rest;
                a[j] = at + r * (1.0 - from);
                break;
            }
            double to = from + (exitKx[i] == 0 ? left * inverseExit[i] : left / exit);
            to = to < 1.0 ? to : 1.0;
            at += r * (to - from);
            const int next = exitState(g, i, wj, exit, states);
            if (ex.events && next != i) {
                t.events.push_back(Event{(static_cast<double>(step + j) + to) * ex.step, m.index,
                                         static_cast<uint32_t>(i + 1), static_cast<uint32_t>(next + 1), step + j});
            }
            i = next;
            left = states.exponential();
            addMark(marks, j, to, at, i);
            from = to;
        }
        ++j;
    }
    s.state = i;
    s.stateThreshold = left;
}

// The photons of a chunk whose states statesOfChunk drew: a[k] is step
// k's integral of the rate, so the thresholds run over the steps as
// without states, most steps a comparison and a subtraction; a photon
// takes the state of the last mark before it, and its time within the
// piece between marks where its integral falls. first: the state at the
// chunk's start.
__attribute__((noinline)) void photonsOfChunk(const Experiment &ex, const Molecule &m, EventStream &events,
                                              MoleculeState &s, int64_t step, const double *a, int64_t n, int first,
                                              const std::vector<Mark> &marks, Tally &t) {
    const StateGraph &g = *m.graph;
    const Mark *mark = marks.data();
    const size_t count = marks.size();
    size_t next = 0;  // the first mark not passed
    int state = first;
    double photon = s.threshold;
    for (int64_t k = 0; k < n; ++k) {
        if (photon > a[k]) {
            photon -= a[k];
            continue;
        }
        double at = 0;  // the integral used up within the step
        do {
            at += photon;
            while (next < count && (mark[next].step < k || (mark[next].step == k && mark[next].at < at))) {
                state = mark[next++].state;
            }
            // The piece (lo, hi] of the integral, (from, to] of the step.
            double from = 0, lo = 0, to = 1, hi = a[k];
            if (next > 0 && mark[next - 1].step == k) {
                from = mark[next - 1].fraction;
                lo = mark[next - 1].at;
            }
            if (next < count && mark[next].step == k) {
                to = mark[next].fraction;
                hi = mark[next].at;
            }
            const Emitter e{m.index, static_cast<uint32_t>(state + 1), g.efficiency[state]};
            emit(ex, e, events, step + k, from + (to - from) * ((at - lo) / (hi - lo)), t);
            photon = events.exponential();
        } while (at + photon <= a[k]);
        photon -= a[k] - at;
    }
    s.threshold = photon;
}

}  // namespace

double profileAt(const Profile &p, double radius, double length, double x, double y, double z) {
    if (p.kind == kUniform) return 1.0;
    if (p.kind != kGrid) return expOf(-(p.a * (x * x + y * y) + p.c * (z * z)));
    // Grid coordinates, clamped to the grid (a point on the surface may
    // lie a rounding outside it).
    const double lo[3] = {-radius, -radius, -0.5 * length};
    const double span[3] = {2 * radius, 2 * radius, length};
    const double at[3] = {x, y, z};
    int64_t i[3];
    double f[3];
    for (int d = 0; d < 3; ++d) {
        const int64_t cells = p.n[d] - 1;
        double g = (at[d] - lo[d]) / span[d] * static_cast<double>(cells);
        g = g > 0 ? g : 0;
        g = g < static_cast<double>(cells) ? g : static_cast<double>(cells);
        int64_t k = static_cast<int64_t>(g);
        if (k == cells) k = cells - 1;
        i[d] = k;
        f[d] = g - static_cast<double>(k);
    }
    const int64_t sy = p.n[0], sz = p.n[0] * p.n[1];
    const double *v = p.grid + i[0] + sy * i[1] + sz * i[2];
    const double c00 = v[0] + f[0] * (v[1] - v[0]);
    const double c10 = v[sy] + f[0] * (v[sy + 1] - v[sy]);
    const double c01 = v[sz] + f[0] * (v[sz + 1] - v[sz]);
    const double c11 = v[sz + sy] + f[0] * (v[sz + sy + 1] - v[sz + sy]);
    const double c0 = c00 + f[1] * (c10 - c00);
    const double c1 = c01 + f[1] * (c11 - c01);
    return c0 + f[2] * (c1 - c0);
}

MoleculeState startState(const Experiment &ex, const Molecule &m) {
    const Key key{ex.seed, m.index};
    const Bits128 a = philox(key, 0, 0, kStart), b = philox(key, 1, 0, kStart);
    MoleculeState s;
    if (m.walks) {
        const double rho = ex.radius * sqrt(uniformOf(a.w[0], a.w[1]));
        double sine, cosine;
        sinCosTurns(uniformOf(a.w[2], a.w[3]), &sine, &cosine);
        s.x = rho * cosine;
        s.y = rho * sine;
        s.z = (uniformOf(b.w[0], b.w[1]) - 0.5) * ex.length;
    }
    s.threshold = -logOf(uniformOf(b.w[2], b.w[3]));
    if (m.graph) {
        const Bits128 c = philox(key, 2, 0, kStart);
        s.state = drawnState(*m.graph, uniformOf(c.w[0], c.w[1]));
        s.stateThreshold = -logOf(uniformOf(c.w[2], c.w[3]));
    }
    return s;
}

// W at n positions, in vector lanes for the Gaussians.
void profileOfChunk(const Experiment &ex, const double *x, const double *y, const double *z,
                    int64_t n, double rate, double *a) {
    const Profile &p = ex.profile;
    if (p.kind == kUniform) {
        for (int64_t i = 0; i < n; ++i) a[i] = rate;
        return;
    }
    if (p.kind == kGrid) {
        for (int64_t i = 0; i < n; ++i) a[i] = rate * profileAt(p, ex.radius, ex.length, x[i], y[i], z[i]);
        return;
    }
    gaussianRates(p.a, p.c, rate, x, y, z, n, a);
}

namespace {

// The n steps of a chunk of a molecule with states, at the walk's
// positions p: its states, then its photons. Out of line, so that the walk
// without states keeps its registers. Equally bright states whose exits
// light does not drive need no W apart from their rate.
__attribute__((noinline)) void chunkWithStates(const Experiment &ex, const Molecule &m, EventStream &events,
                                               StateDraws &states, MoleculeState &s, int64_t step, const double *px,
                                               const double *py, const double *pz, int64_t n, const int64_t *entered,
                                               int64_t entries, std::vector<Mark> &marks, Tally &t) {
    const StateGraph &g = *m.graph;
    bool sameRate = true, lightDriven = false;
    for (int i = 0; i < g.n; ++i) {
        sameRate = sameRate && g.rate[i] == g.rate[0];
        lightDriven = lightDriven || g.exitKx[i] != 0;
    }
    double a[kChunkSteps], excitation[kChunkSteps];
    const double *w = a;
    if (sameRate && !lightDriven) {
        profileOfChunk(ex, px, py, pz, n, g.rate[0], a);
    } else {
        profileOfChunk(ex, px, py, pz, n, 1.0, excitation);
        w = excitation;
        if (sameRate) {
            for (int64_t k = 0; k < n; ++k) a[k] = g.rate[0] * excitation[k];
        }
    }
    const int first = s.state;
    marks.clear();
    statesOfChunk(ex, m, states, s, step, w, n, entered, entries, sameRate, a, marks, t);
    photonsOfChunk(ex, m, events, s, step, a, n, first, marks, t);
}

// simulateMolecule, made once for molecules with states and once for those
// without, so that the walk without states keeps its registers and carries
// no marks.
template <bool kStates>
int64_t walkMolecule(const Experiment &ex, const Molecule &m, MoleculeState &s, int64_t fromStep, int64_t toStep,
                     Tally &t, bool arrives) {
    const Key key{ex.seed, m.index};
    const double r2 = ex.radius * ex.radius, h = 0.5 * ex.length;
    double buffer[3 * kChunkSteps + 4];
    double px[kChunkSteps], py[kChunkSteps], pz[kChunkSteps], a[kChunkSteps];
    int64_t entered[kChunkSteps];
    int64_t step = fromStep;
    // Chunks of normals: an open molecule near the surface is likely to
    // leave within a few steps, so its chunks start short and double (the
    // normals of a step do not depend on the chunks).
    int64_t chunk = m.open ? 8 : kChunkSteps;
    uint32_t block = static_cast<uint32_t>(step / kBlockSteps);
    EventStream events{key, block, kEvents};
    StateDraws states;
    states.start(key, block);
    Entries entries;
    // With states the profile gives W, and each state its own rate.
    const double scale = kStates ? 1.0 : m.rate;
    std::vector<Mark> marks;  // a chunk's changes of state and entries
    if (kStates) marks.reserve(64);
    // The block's next re-entry point.
    auto enter = [&](double *x, double *y, double *z) {
        if (entries.next == kEntryBatch) {
            entryPoints(key, block, entries.made, ex.radius, ex.length, entries.x, entries.y, entries.z);
            entries.made += kEntryBatch;
            entries.next = 0;
        }
        *x = entries.x[entries.next];
        *y = entries.y[entries.next];
        *z = entries.z[entries.next];
        ++entries.next;
    };
    if (arrives && step < toStep) {
        // Entered during this step: it is where it entered at the step's end.
        double w;
        profileOfChunk(ex, &s.x, &s.y, &s.z, 1, scale, &w);
        if (kStates) {
            statesOfStep(ex, m, events, states, s, step, w, t);
        } else {
            photonsOfStep(ex, m, events, s, step, w, t);
        }
        ++step;
    }
    while (step < toStep) {
        if (static_cast<uint32_t>(step / kBlockSteps) != block) {
            block = static_cast<uint32_t>(step / kBlockSteps);
            events = EventStream{key, block, kEvents};
            states.start(key, block);
            entries.made = 0;
            entries.next = kEntryBatch;
        }
        const int64_t blockEnd = (static_cast<int64_t>(block) + 1) * kBlockSteps;
        const int64_t stop = blockEnd < toStep ? blockEnd : toStep;
        if (!m.walks) {
            for (; step < stop; ++step) photonsOfStep(ex, m, events, s, step, m.rate, t);
            continue;
        }
        while (step < stop) {
            const int64_t n = stop - step < chunk ? stop - step : chunk;
            chunk = chunk < kChunkSteps ? 2 * chunk : kChunkSteps;
            // Block-local step c uses normals 3c .. 3c+2: from pair 3c/2,
            // one normal in when 3c is odd.
            const int64_t c = step - (blockEnd - kBlockSteps);
            const int64_t pair = 3 * c / 2, skip = 3 * c - 2 * pair;
            walkNormals(key, block, static_cast<uint64_t>(pair), (skip + 3 * n + 1) / 2, buffer);
            const double *normals = buffer + skip;
            if (kStates && !m.graph->oneSigma) {
                // States that diffuse differently: each step walks with the
                // D of the state at its start, so state and walk go step by
                // step.
                int64_t i = 0;
                for (; i < n; ++i) {
                    const double sigma = m.graph->sigma[s.state];
                    const double x = s.x + sigma * normals[3 * i], y = s.y + sigma * normals[3 * i + 1],
                                 z = s.z + sigma * normals[3 * i + 2];
                    s.x = x;
                    s.y = y;
                    s.z = z;
                    if (x * x + y * y > r2 || fabs(z) > h) {
                        if (m.open) return step + i;
                        enter(&s.x, &s.y, &s.z);
                        s.state = enteredState(ex, m, states, step + i, t);
                    }
                    const double w = profileAt(ex.profile, ex.radius, ex.length, s.x, s.y, s.z);
                    statesOfStep(ex, m, events, states, s, step + i, w, t);
                }
                step += n;
                continue;
            }
            // The walk: a chain of additions, the test after each step.
            double x = s.x, y = s.y, z = s.z;
            const double sigma = m.sigma;
            int64_t i = 0;
            int64_t entryCount = 0;  // the steps of re-entries, for the states
            bool left = false;
            for (; i < n; ++i) {
                x += sigma * normals[3 * i];
                y += sigma * normals[3 * i + 1];
                z += sigma * normals[3 * i + 2];
                if (__builtin_expect(x * x + y * y > r2 || fabs(z) > h, 0)) {
                    if (m.open) {
                        left = true;  // gone: this step's end is outside
                        break;
                    }
                    if (entries.next == kEntryBatch) {
                        entryPoints(key, block, entries.made, ex.radius, ex.length, entries.x, entries.y,
                                    entries.z);
                        entries.made += kEntryBatch;
                        entries.next = 0;
                    }
                    x = entries.x[entries.next];
                    y = entries.y[entries.next];
                    z = entries.z[entries.next];
                    ++entries.next;
                    entered[entryCount++] = i;
                }
                px[i] = x;
                py[i] = y;
                pz[i] = z;
            }
            s.x = x;
            s.y = y;
            s.z = z;
            if (kStates) {
                chunkWithStates(ex, m, events, states, s, step, px, py, pz, i, entered, entryCount, marks, t);
            } else {
                profileOfChunk(ex, px, py, pz, i, scale, a);
                for (int64_t j = 0; j < i; ++j) photonsOfStep(ex, m, events, s, step + j, a[j], t);
            }
            if (left) return step + i;
            step += n;
        }
    }
    return -1;
}

}  // namespace

int64_t simulateMolecule(const Experiment &ex, const Molecule &m, MoleculeState &s, int64_t fromStep,
                         int64_t toStep, Tally &t, bool arrives) {
    return m.graph ? walkMolecule<true>(ex, m, s, fromStep, toStep, t, arrives)
                   : walkMolecule<false>(ex, m, s, fromStep, toStep, t, arrives);
}

bool eventBefore(const Event &a, const Event &b) {
    if (a.time != b.time) return a.time < b.time;
    if (a.molecule != b.molecule) return a.molecule < b.molecule;
    return a.step < b.step;
}

bool photonBefore(const Photon &a, const Photon &b) {
    if (a.channel != b.channel) return a.channel < b.channel;
    if (a.time != b.time) return a.time < b.time;
    return a.molecule < b.molecule;
}

}  // namespace engine
