// The native engine's core on its own: the generator against its authors'
// known answers, the maths functions against long double references within
// their stated bounds, and the photon process against Poisson theory.
#include <gtest/gtest.h>
#include <math.h>

#include <string.h>

#include <algorithm>
#include <vector>

#include "random.h"
#include "simulate.h"

namespace {

using namespace engine;

// Random123's known answers for Philox4x32-10: counter, key, output; the
// scalar generator and the vector lanes of every width.
TEST(EnginePhilox, KnownAnswers) {
    struct Case {
        uint32_t ctr[4], key[2], out[4];
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0}, {0x6627e8d5, 0xe169c58d, 0xbc57ac4c, 0x9b00dbd8}},
        {{0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff}, {0xffffffff, 0xffffffff},
         {0x408f276d, 0x41c83b0e, 0xa20bc7c6, 0x6d5451fd}},
        {{0x243f6a88, 0x85a308d3, 0x13198a2e, 0x03707344}, {0xa4093822, 0x299f31d0},
         {0xd16cfe09, 0x94fdcceb, 0x5001e420, 0x24126ea1}},
    };
    for (const Case &c : cases) {
        const uint64_t index = (static_cast<uint64_t>(c.ctr[1]) << 32) | c.ctr[0];
        const Key key{c.key[0], c.key[1]};
        const Bits128 b = philox(key, index, c.ctr[2], static_cast<Stream>(c.ctr[3]));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(b.w[i], c.out[i]) << "word " << i;
        // The same in every width of vector lanes, in each lane (the
        // counter first in the lane, then in the last lane of a vector,
        // its neighbours beside it).
        for (int width = 2; width <= vectorLanes(); width *= 2) {
            limitLanes(width);
            for (int lane : {0, width - 1}) {
                Bits128 out[19];
                philoxOutputs(key, index - static_cast<uint64_t>(lane), c.ctr[2], c.ctr[3], 19, out);
                for (int i = 0; i < 4; ++i) EXPECT_EQ(out[lane].w[i], c.out[i]) << width << " lanes, word " << i;
                for (int j = 0; j < 19; ++j) {
                    const Bits128 s = philox(key, index - static_cast<uint64_t>(lane) + static_cast<uint64_t>(j), c.ctr[2],
                                             static_cast<Stream>(c.ctr[3]));
                    EXPECT_EQ(memcmp(&s, &out[j], sizeof s), 0) << width << " lanes, counter " << j;
                }
            }
        }
        limitLanes(8);
    }
}

// Distance in units in the last place of the reference.
double ulps(double got, long double want) {
    const double w = static_cast<double>(want);
    if (w == 0) return got == 0 ? 0 : HUGE_VAL;
    const double ulp = nextafter(fabs(w), HUGE_VAL) - fabs(w);
    return static_cast<double>(fabsl(static_cast<long double>(got) - want)) / ulp;
}

// A fixed sequence of uniforms in [0, 1) for the maths tests.
struct Sweep {
    uint64_t s = 0x9E3779B97F4A7C15ULL;
    double next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<double>(s >> 11) * 0x1p-53;
    }
};

TEST(EngineMaths, ExpWithinOneUlpOverItsRange) {
    Sweep u;
    double worst = 0;
    std::vector<double> xs = {0.0, -0.0, -1e-300, -0.3465735902799726, 0.3465735902799726, -1.0, 1.0,
                              -707.9, 708.9, -745.0 * 0.95};
    for (int i = 0; i < 1000000; ++i) xs.push_back(-708.0 + 1417.0 * u.next());
    for (int i = 0; i < 200000; ++i) xs.push_back(-20.0 * u.next());  // the profile's range
    for (double x : xs) worst = std::max(worst, ulps(expOf(x), expl(static_cast<long double>(x))));
    EXPECT_LE(worst, 1.0);
    EXPECT_EQ(expOf(-708.5), 0.0);
    EXPECT_EQ(expOf(-HUGE_VAL), 0.0);
    EXPECT_EQ(expOf(709.5), HUGE_VAL);
    EXPECT_EQ(expOf(0.0), 1.0);
}

TEST(EngineMaths, LogWithinTwoUlpsOverUniformsAndBeyond) {
    Sweep u;
    double worst = 0;
    std::vector<double> xs = {0x1p-53, 0x1p-52 * 1.5, 0.5, 1 - 0x1p-53, 1.0, 2.0, 0x1p-1022, 1e300,
                              1.4142135623730951, 0.70710678118654757};
    for (int i = 0; i < 1000000; ++i) xs.push_back(uniformOf(static_cast<uint32_t>(u.s), static_cast<uint32_t>(u.s >> 32))), u.next();
    for (int i = 0; i < 200000; ++i) xs.push_back(1.0 + (u.next() - 0.5) * 1e-6);  // near 1
    for (int i = 0; i < 200000; ++i) xs.push_back(ldexp(1.0 + u.next(), static_cast<int>(u.next() * 2000) - 1000));
    for (double x : xs) {
        if (x == 1.0) continue;
        worst = std::max(worst, ulps(logOf(x), logl(static_cast<long double>(x))));
    }
    EXPECT_LE(worst, 2.0);
    EXPECT_EQ(logOf(1.0), 0.0);
}

TEST(EngineMaths, SineAndCosineOfTurnsWithinTwoToTheMinus52) {
    Sweep u;
    long double worst = 0;
    const long double twoPi = 6.283185307179586476925286766559L;
    std::vector<double> us = {0.0, 0.125, 0.25, 0.375, 0.5, 0.75, 1 - 0x1p-53, -0.25, 3.5, 0x1p-52};
    for (int i = 0; i < 1000000; ++i) us.push_back(u.next());
    for (int i = 0; i < 100000; ++i) us.push_back((u.next() - 0.5) * 1e6);
    for (double v : us) {
        double s, c;
        sinCosTurns(v, &s, &c);
        const long double w = v - floorl(static_cast<long double>(v));
        worst = std::max(worst, fabsl(s - sinl(twoPi * w)));
        worst = std::max(worst, fabsl(c - cosl(twoPi * w)));
    }
    EXPECT_LE(static_cast<double>(worst), 0x1p-52);
    double s, c;
    sinCosTurns(0.25, &s, &c);
    EXPECT_EQ(s, 1.0);
    EXPECT_EQ(c, 0.0);
}

// Every width of lanes the processor has (2, 4, 8) gives the same normals,
// Gaussian rates, re-entry points and a stream's uniforms and
// exponentials, bit for bit, as the scalar maths one at a time; an odd
// start and a count that is no multiple of a width take every path.
TEST(EngineRandom, EveryLaneWidthGivesTheScalarBits) {
    const int64_t pairs = 3 * 16384 / 2 + 7;
    std::vector<double> scalar(2 * pairs);
    for (int64_t i = 0; i < pairs; ++i) {
        const Bits128 b = philox(Key{5, 9}, 11 + i, 3, kWalk);
        const double r = sqrt(-2.0 * logOf(uniformOf(b.w[0], b.w[1])));
        double s, c;
        sinCosTurns(uniformOf(b.w[2], b.w[3]), &s, &c);
        scalar[2 * i] = r * c;
        scalar[2 * i + 1] = r * s;
    }
    // Positions over the cylinder and beyond (the exp's clamps), 8 ways
    // of cutting a chunk.
    Sweep u;
    const int64_t n = 1000;
    std::vector<double> x(n), y(n), z(n), want(n);
    for (int64_t i = 0; i < n; ++i) {
        x[i] = (2 * u.next() - 1) * (i % 10 == 0 ? 40 : 1);
        y[i] = 2 * u.next() - 1;
        z[i] = (u.next() - 0.5) * 4;
        want[i] = 0.3 * expOf(-(2.0 * (x[i] * x[i] + y[i] * y[i]) + 0.5 * (z[i] * z[i])));
    }
    // Re-entry points 32 .. 63 of a block, as lanes.h defines them from the
    // uniforms of the block's kReentry stream.
    const double R = 0.8, L = 2.5;
    EventStream stream{Key{5, 9}, 3, kReentry};
    double ex[kEntryBatch], ey[kEntryBatch], ez[kEntryBatch];
    for (int j = 0; j < 2 * kEntryBatch; ++j) {
        const double u1 = stream.uniform(), u2 = stream.uniform(), u3 = stream.uniform();
        if (j < kEntryBatch) continue;
        const double t = (L + R) * u1;
        double sine, cosine;
        sinCosTurns(u3, &sine, &cosine);
        const double rho = t > R ? R : R * sqrt(u2);
        ex[j - kEntryBatch] = rho * cosine;
        ey[j - kEntryBatch] = rho * sine;
        ez[j - kEntryBatch] = t > R ? (u2 - 0.5) * L : (2 * t > R ? 0.5 : -0.5) * L;
    }
    // Uniforms 48 .. 95 of a block's stream, and their exponentials.
    EventStream draws{Key{5, 9}, 3, kStates};
    double wantUniforms[48], wantExponentials[48];
    for (int j = 0; j < 96; ++j) {
        const double v = draws.uniform();
        if (j < 48) continue;
        wantUniforms[j - 48] = v;
        wantExponentials[j - 48] = -logOf(v);
    }
    const int available = vectorLanes();
    EXPECT_GE(available, 2);
    for (int width = 2; width <= available; width *= 2) {
        limitLanes(width);
        EXPECT_EQ(vectorLanes(), width);
        std::vector<double> lanes(2 * pairs);
        walkNormals(Key{5, 9}, 3, 11, pairs, lanes.data());
        EXPECT_EQ(memcmp(lanes.data(), scalar.data(), lanes.size() * sizeof(double)), 0) << width;
        for (int64_t cut : {int64_t{0}, int64_t{1}, int64_t{3}, int64_t{7}, int64_t{8}, int64_t{9}, int64_t{15}, n}) {
            std::vector<double> a(n, -1.0);
            gaussianRates(2.0, 0.5, 0.3, x.data(), y.data(), z.data(), cut, a.data());
            gaussianRates(2.0, 0.5, 0.3, x.data() + cut, y.data() + cut, z.data() + cut, n - cut, a.data() + cut);
            EXPECT_EQ(memcmp(a.data(), want.data(), n * sizeof(double)), 0) << width << " " << cut;
        }
        double x[kEntryBatch], y[kEntryBatch], z[kEntryBatch];
        entryPoints(Key{5, 9}, 3, kEntryBatch, R, L, x, y, z);
        EXPECT_EQ(memcmp(x, ex, sizeof x), 0) << width;
        EXPECT_EQ(memcmp(y, ey, sizeof y), 0) << width;
        EXPECT_EQ(memcmp(z, ez, sizeof z), 0) << width;
        double v[48];
        streamUniforms(Key{5, 9}, 3, kStates, 48, 48, false, v);
        EXPECT_EQ(memcmp(v, wantUniforms, sizeof v), 0) << width;
        streamUniforms(Key{5, 9}, 3, kStates, 48, 48, true, v);
        EXPECT_EQ(memcmp(v, wantExponentials, sizeof v), 0) << width;
    }
    limitLanes(8);
}

TEST(EngineRandom, UniformsStayInsideTheOpenInterval) {
    EXPECT_EQ(uniformOf(0, 0), 0x1p-53);
    EXPECT_EQ(uniformOf(0xffffffff, 0xffffffff), 1 - 0x1p-53);
    EXPECT_EQ(uniformOf(0xfff, 0), 0x1p-53);  // the low 12 bits are dropped
}

// Moments of 2^22 normals of one block's walk stream against N(0, 1): the
// bounds are about 5 standard errors.
TEST(EngineRandom, NormalsHaveTheMomentsOfAStandardNormal) {
    const int64_t pairs = int64_t{1} << 21;
    std::vector<double> n(2 * pairs);
    walkNormals(Key{7, 3}, 0, 0, pairs, n.data());
    double m1 = 0, m2 = 0, m3 = 0, m4 = 0, tail = 0;
    for (double v : n) {
        m1 += v;
        m2 += v * v;
        m3 += v * v * v;
        m4 += v * v * v * v;
        tail += fabs(v) > 3;
    }
    const double N = static_cast<double>(n.size());
    EXPECT_NEAR(m1 / N, 0, 5 / sqrt(N));
    EXPECT_NEAR(m2 / N, 1, 5 * sqrt(2 / N));
    EXPECT_NEAR(m3 / N, 0, 5 * sqrt(15 / N));
    EXPECT_NEAR(m4 / N, 3, 5 * sqrt(96 / N));
    const double p3 = 0.0026997960632601866;  // P(|Z| > 3)
    EXPECT_NEAR(tail / N, p3, 5 * sqrt(p3 / N));
    // Another block, another molecule, another seed: other numbers.
    std::vector<double> other(4);
    for (const Key &k : {Key{7, 3}, Key{7, 4}, Key{8, 3}}) {
        walkNormals(k, k.seed == 7 && k.molecule == 3 ? 1 : 0, 0, 2, other.data());
        EXPECT_NE(other[0], n[0]);
    }
}

Experiment cylinder() {
    Experiment ex;
    ex.seed = 11;
    ex.radius = 1;
    ex.length = 2;
    ex.step = 1e-5;
    ex.binSteps = 4;
    ex.channels = 2;
    ex.profile.kind = kGaussian3d;
    ex.profile.a = 2.0;
    ex.profile.c = 0.5;
    ex.times = true;
    return ex;
}

// The background: a Poisson process of constant rate, split into two
// channels. Counts per bin have mean and variance lambda, the acceptor's
// share is E, and every photon lies in its bin.
TEST(EnginePhotons, ConstantRateGivesPoissonCountsSplitByE) {
    Experiment ex = cylinder();
    Molecule bg;
    bg.index = 0;
    bg.walks = false;
    bg.rate = 0.3;  // photons a step
    bg.efficiency = 0.25;
    const int64_t steps = 8 * kBlockSteps;
    MoleculeState s = startState(ex, bg);
    Tally t;
    t.bins = steps / ex.binSteps;
    t.counts.assign(2 * t.bins, 0.0);
    simulateMolecule(ex, bg, s, 0, steps, t);
    const double lambda = bg.rate * ex.binSteps;
    double sum = 0, sq = 0, acceptor = 0;
    for (int64_t b = 0; b < t.bins; ++b) {
        const double n = t.counts[b] + t.counts[t.bins + b];
        sum += n;
        sq += n * n;
        acceptor += t.counts[t.bins + b];
    }
    const double N = static_cast<double>(t.bins);
    const double mean = sum / N, var = sq / N - mean * mean;
    EXPECT_NEAR(mean, lambda, 5 * sqrt(lambda / N));
    EXPECT_NEAR(var, lambda, 5 * lambda * sqrt((2 + 1 / lambda) / N));
    EXPECT_NEAR(acceptor / sum, 0.25, 5 * sqrt(0.25 * 0.75 / sum));
    ASSERT_EQ(t.photons.size(), static_cast<size_t>(sum));
    std::vector<double> rebinned(2 * t.bins, 0.0);
    for (const Photon &p : t.photons) {
        const double bin = ceil(p.time / (ex.step * ex.binSteps)) - 1;
        ASSERT_GE(bin, 0);
        ASSERT_LT(bin, N);
        rebinned[p.channel * t.bins + static_cast<int64_t>(bin)] += 1;
        EXPECT_EQ(p.molecule, 0u);
    }
    EXPECT_EQ(rebinned, t.counts);
    // The gaps within a channel are exponential: their squared coefficient
    // of variation is 1.
    std::vector<double> donor;
    for (const Photon &p : t.photons) if (p.channel == 0) donor.push_back(p.time);
    std::sort(donor.begin(), donor.end());
    double g1 = 0, g2 = 0;
    for (size_t i = 1; i < donor.size(); ++i) {
        const double g = donor[i] - donor[i - 1];
        g1 += g;
        g2 += g * g;
    }
    const double G = static_cast<double>(donor.size() - 1);
    EXPECT_NEAR(g2 / G / ((g1 / G) * (g1 / G)), 2.0, 5 * sqrt(20.0 / G));
}

// A walk split into calls at block edges gives the same photons as one
// call: the state carries all there is between blocks. (Calls start at
// block edges only; the last may end anywhere.)
TEST(EnginePhotons, PiecesAtBlockEdgesGiveTheSamePhotons) {
    Experiment ex = cylinder();
    Molecule m;
    m.index = 5;
    m.sigma = sqrt(2 * 300 * ex.step);
    m.rate = 2e5 * ex.step;
    m.efficiency = 0.4;
    const int64_t steps = 3 * kBlockSteps;
    auto run = [&](std::vector<int64_t> cuts) {
        MoleculeState s = startState(ex, m);
        Tally t;
        t.bins = steps / ex.binSteps;
        t.counts.assign(2 * t.bins, 0.0);
        int64_t at = 0;
        for (int64_t c : cuts) {
            simulateMolecule(ex, m, s, at, c, t);
            at = c;
        }
        return t;
    };
    const Tally whole = run({steps});
    const Tally pieces = run({kBlockSteps, steps});
    const Tally others = run({2 * kBlockSteps, steps});
    EXPECT_EQ(whole.counts, others.counts);
    EXPECT_EQ(whole.counts, pieces.counts);
    ASSERT_EQ(whole.photons.size(), pieces.photons.size());
    for (size_t i = 0; i < whole.photons.size(); ++i) {
        EXPECT_EQ(whole.photons[i].time, pieces.photons[i].time);
        EXPECT_EQ(whole.photons[i].channel, pieces.photons[i].channel);
    }
    EXPECT_GT(whole.photons.size(), 100u);
}

// The walk stays in the cylinder, and its mean occupancy of the inner
// half-radius, half-length cylinder is the volume ratio, corrected for the
// layer a walk watched at its steps adds at the surface.
TEST(EngineWalk, StaysInsideAndFillsTheCylinderEvenly) {
    Experiment ex = cylinder();
    ex.times = false;
    Molecule m;
    m.index = 1;
    m.sigma = 0.05;
    m.rate = 0;
    int64_t inside = 0, total = 0;
    for (uint32_t k = 1; k <= 8; ++k) {
        m.index = k;
        MoleculeState s = startState(ex, m);
        Tally t;
        t.bins = 1;
        t.counts.assign(2, 0.0);
        ex.binSteps = kBlockSteps;
        for (int64_t b = 0; b < 64; ++b) {
            // One step at a time would re-key nothing: step the block and
            // look where it ended, at 64 block ends per molecule, plus a
            // walk of single steps within one block through the profile.
            simulateMolecule(ex, m, s, b * kBlockSteps, (b + 1) * kBlockSteps, t);
            // Re-entry puts it on the surface, to within a rounding.
            ASSERT_LE(s.x * s.x + s.y * s.y, ex.radius * ex.radius * (1 + 1e-15));
            ASSERT_LE(fabs(s.z), 0.5 * ex.length);
            inside += s.x * s.x + s.y * s.y < 0.25 && fabs(s.z) < 0.5;
            ++total;
        }
    }
    const double beta = 1.4603545088095868 / sqrt(2 * M_PI);
    const double V = M_PI * 2 + beta * m.sigma * (2 * M_PI * 2 + 2 * M_PI);
    const double p = M_PI * 0.25 / V;
    EXPECT_NEAR(static_cast<double>(inside) / total, p, 5 * sqrt(p * (1 - p) / total));
}

// The grid profile: trilinear interpolation is exact for functions linear
// in each coordinate, and within h^2/8 max|f''| of a smooth one.
TEST(EngineProfile, GridInterpolatesWithinItsBound) {
    const int64_t n = 17;
    std::vector<double> lin(n * n * n), quad(n * n * n);
    const double R = 1, H = 2;
    for (int64_t k = 0; k < n; ++k)
        for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < n; ++i) {
                const double x = -R + 2 * R * i / (n - 1), y = -R + 2 * R * j / (n - 1);
                const double z = -H / 2 + H * k / (n - 1);
                lin[i + n * j + n * n * k] = 0.5 + 0.1 * x - 0.2 * y + 0.05 * z + 0.01 * x * y * z;
                quad[i + n * j + n * n * k] = (x * x + y * y) / 2;
            }
    Profile p;
    p.kind = kGrid;
    p.n[0] = p.n[1] = p.n[2] = n;
    Sweep u;
    const double h = 2 * R / (n - 1);
    for (int i = 0; i < 10000; ++i) {
        const double x = (2 * u.next() - 1) * R, y = (2 * u.next() - 1) * R, z = (u.next() - 0.5) * H;
        p.grid = lin.data();
        EXPECT_NEAR(profileAt(p, R, H, x, y, z), 0.5 + 0.1 * x - 0.2 * y + 0.05 * z + 0.01 * x * y * z, 1e-14);
        p.grid = quad.data();
        EXPECT_NEAR(profileAt(p, R, H, x, y, z), (x * x + y * y) / 2, 2 * h * h / 8 + 1e-15);
    }
    p.grid = quad.data();
    EXPECT_DOUBLE_EQ(profileAt(p, R, H, R, 0, H / 2), 0.5);  // the surface
}

}  // namespace
