#include "simulate.h"

#include <math.h>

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
    t.counts[static_cast<size_t>(channel * t.bins + bin)] += 1.0;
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

}  // namespace

double profileAt(const Profile &p, double radius, double length, double x, double y, double z) {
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
    return s;
}

// W at n positions, in vector lanes for the Gaussians.
void profileOfChunk(const Experiment &ex, const double *x, const double *y, const double *z,
                    int64_t n, double rate, double *a) {
    const Profile &p = ex.profile;
    if (p.kind == kGrid) {
        for (int64_t i = 0; i < n; ++i) a[i] = rate * profileAt(p, ex.radius, ex.length, x[i], y[i], z[i]);
        return;
    }
    gaussianRates(p.a, p.c, rate, x, y, z, n, a);
}

int64_t simulateMolecule(const Experiment &ex, const Molecule &m, MoleculeState &s, int64_t fromStep,
                         int64_t toStep, Tally &t, bool arrives) {
    const Key key{ex.seed, m.index};
    const double r2 = ex.radius * ex.radius, h = 0.5 * ex.length;
    double buffer[3 * kChunkSteps + 4];
    double px[kChunkSteps], py[kChunkSteps], pz[kChunkSteps], a[kChunkSteps];
    int64_t step = fromStep;
    // Chunks of normals: an open molecule near the surface is likely to
    // leave within a few steps, so its chunks start short and double (the
    // normals of a step do not depend on the chunks).
    int64_t chunk = m.open ? 8 : kChunkSteps;
    uint32_t block = static_cast<uint32_t>(step / kBlockSteps);
    EventStream events{key, block, kEvents};
    Entries entries;
    if (arrives && step < toStep) {
        // Entered during this step: it is where it entered at the step's end.
        double w;
        profileOfChunk(ex, &s.x, &s.y, &s.z, 1, m.rate, &w);
        photonsOfStep(ex, m, events, s, step, w, t);
        ++step;
    }
    while (step < toStep) {
        if (static_cast<uint32_t>(step / kBlockSteps) != block) {
            block = static_cast<uint32_t>(step / kBlockSteps);
            events = EventStream{key, block, kEvents};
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
            // The walk: a chain of additions, the test after each step.
            double x = s.x, y = s.y, z = s.z;
            const double sigma = m.sigma;
            int64_t i = 0;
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
                }
                px[i] = x;
                py[i] = y;
                pz[i] = z;
            }
            s.x = x;
            s.y = y;
            s.z = z;
            profileOfChunk(ex, px, py, pz, i, m.rate, a);
            for (int64_t j = 0; j < i; ++j) photonsOfStep(ex, m, events, s, step + j, a[j], t);
            if (left) return step + i;
            step += n;
        }
    }
    return -1;
}

bool photonBefore(const Photon &a, const Photon &b) {
    if (a.channel != b.channel) return a.channel < b.channel;
    if (a.time != b.time) return a.time < b.time;
    return a.molecule < b.molecule;
}

}  // namespace engine
