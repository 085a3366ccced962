// Fast Poisson counting against the counting loop it stands for.
//
// For each rate of a set and each of many sample streams, the count that
// the gateway's loop takes in the default control setting (countFast: the
// double product with its replays, read where the samples lie in the
// pool's block; below a rate of 2 countShort first, by drawPoissonCounts
// once the rate's band is set) and the counting loop run alone
// (countExactly) must store the same single, bit for bit, and leave the
// uniform pool at the same place: the same samples consumed, refills
// included. Whole arrays of rates of every class go through the gateway's
// loop too, against each element computed on its own, with and without
// the truncation by a store of the normal approximation. The pools are
// this program's own: refillPool below plays the host, with generators
// that stand for the host's rand and for hostile replacements of it.
//
//   counting_verify          the full run (minutes)
//   counting_verify --quick  the subset that CTest runs (seconds)
//
// Prints what it checked and every difference; exits with 1 on any.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <vector>

#include "fpu.h"
#include "poisson.h"
#include "pools.h"

RandomPool normalPool;
RandomPool uniformPool;

namespace {

// xorshift64*.
struct Generator {
    uint64_t state;
    uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }
};

float fromBits(uint32_t b) {
    float f;
    memcpy(&f, &b, sizeof f);
    return f;
}

uint32_t bitsOf(float f) {
    uint32_t b;
    memcpy(&b, &f, sizeof b);
    return b;
}

// Kinds of host stream.
enum Kind {
    kGrid24,    // k * 2^-24, k in 1 .. 2^24-1 (a host's single rand)
    kFine,      // any single in (0, 1), tiny ones included, from 53 random bits
    kNearOne,   // k * 2^-24 in [0.95, 1): long counts, past 128 samples
    kHostile,   // mostly kGrid24, with 0, -0, 1, >1, negatives, NaN, infinities
    kKinds
};
const char *const kKindNames[kKinds] = {"k*2^-24", "fine", "near 1", "hostile"};

float sampleOf(Kind kind, Generator &g) {
    switch (kind) {
        case kGrid24: {
            uint32_t k;
            do k = static_cast<uint32_t>(g.next() >> 40); while (k == 0);
            return static_cast<float>(k) * 0x1p-24f;
        }
        case kFine: {
            float u;
            do u = static_cast<float>(static_cast<double>(g.next() >> 11) * 0x1p-53);
            while (!(u > 0 && u < 1));
            return u;
        }
        case kNearOne:
            return 1.0f - static_cast<float>(1 + (g.next() >> 45) % 838860) * 0x1p-24f;
        case kHostile: {
            static const float odd[] = {0.0f, -0.0f, 1.0f, 1.5f, -0.25f, NAN, -NAN, INFINITY,
                                        -INFINITY, 0x1p-149f, 0x1p-126f, 1.0f - 0x1p-24f};
            const uint64_t r = g.next();
            if ((r >> 56) < 8) return odd[(r >> 40) % (sizeof odd / sizeof odd[0])];
            return sampleOf(kGrid24, g);
        }
        default:
            return 0.5f;
    }
}

// The host: every refill fills a block with the next 65536 samples of the
// current stream. The blocks go round a ring of eight, so that a replay can
// go back to the block it started in (a count takes far fewer samples).
constexpr int kRing = 8;
struct Host {
    Kind kind;
    Generator g;
    long refills = 0;
};
Host host;
std::vector<float> ring[kRing];

}  // namespace

float refillPool(RandomPool *pool, const char *) {
    std::vector<float> &block = ring[++host.refills % kRing];
    block.resize(kPoolBlockSize);
    for (float &u : block) u = sampleOf(host.kind, host.g);
    pool->data = block.data();
    pool->remaining = kPoolBlockSize - 1;
    return pool->data[kPoolBlockSize - 1];
}

namespace {

struct Snapshot {
    Host host;
    RandomPool pool;
};

Snapshot snapshot() { return Snapshot{host, uniformPool}; }

void restore(const Snapshot &s) {
    host = s.host;
    uniformPool = s.pool;
}

struct Tally {
    long checks = 0, differences = 0, refills = 0;
};

// Crafted samples handed out before the stream's own, in order.
void putNext(const std::vector<float> &samples) {
    // Make room in the block so that they are handed out first.
    if (uniformPool.remaining < static_cast<int32_t>(samples.size()) + 1) {
        refillPool(&uniformPool, "rand");
        ++uniformPool.remaining;  // the refill handed out nothing yet
    }
    int32_t at = uniformPool.remaining;
    for (float u : samples) uniformPool.data[--at] = u;
}

// The counting loop's count for rate from the stream as it stands, stored
// to single as the gateway stores it.
float loopCount(float rate) {
    float count;
    storeSingleLast(&count, countExactly(rate, nullptr, 0));
    return count;
}

// The gateway loop's count for rate alone, from the stream as it stands,
// and the place it leaves in *after; the stream is put back where it was.
float gatewayCount(float rate, Snapshot *after) {
    const Snapshot before = snapshot();
    float count;
    drawPoissonCounts(&rate, &count, 1);
    *after = snapshot();
    restore(before);
    return count;
}

// One rate on the stream as it stands: the fast count, the gateway's loop
// over that rate alone (its band now set, so below a rate of 2 it tries
// countShort first), then the loop, each from the same place; the counts as
// the gateway stores them. The stream moves on by the loop's samples.
void check(float rate, Tally &t, const char *what) {
    const Snapshot before = snapshot();
    float fast;
    useCountingBand(rate);
    PoolPlace place = placeOf(uniformPool);
    countFast(rate, place, &fast);
    const bool inStep = place.left == uniformPool.remaining && place.data == uniformPool.data;
    const Snapshot afterFast = snapshot();
    restore(before);
    Snapshot afterGateway;
    const float viaGateway = gatewayCount(rate, &afterGateway);
    const float exactSingle = loopCount(rate);
    ++t.checks;
    if (afterFast.host.refills - before.host.refills >= kRing) {
        printf("a count used more samples than the ring holds\n");
        ++t.differences;
    }
    const bool same = inStep && bitsOf(fast) == bitsOf(exactSingle) &&
                      afterFast.host.refills == host.refills &&
                      afterFast.pool.remaining == uniformPool.remaining &&
                      bitsOf(viaGateway) == bitsOf(exactSingle) &&
                      afterGateway.host.refills == host.refills &&
                      afterGateway.pool.remaining == uniformPool.remaining;
    if (!same) {
        if (++t.differences <= 20) {
            printf("DIFFERENCE %s: rate %.9g (0x%08X): fast %.9g after %ld refills, %d left; "
                   "gateway %.9g after %ld refills, %d left; loop %.9g after %ld refills, %d left\n",
                   what, rate, bitsOf(rate), fast, afterFast.host.refills,
                   afterFast.pool.remaining, viaGateway, afterGateway.host.refills,
                   afterGateway.pool.remaining, exactSingle, host.refills, uniformPool.remaining);
        }
    }
}

void startStream(Kind kind, uint64_t seed, int32_t remaining) {
    host.kind = kind;
    host.g.state = seed * 0x9E3779B97F4A7C15ull + 1;
    host.refills = 0;
    refillPool(&uniformPool, "rand");
    // Start part-way into the block, so that counts cross refills too.
    uniformPool.remaining = remaining;
}

// Every rate in rates on streams of each kind.
void onStreams(const std::vector<float> &rates, int streams, Tally &t, const char *what) {
    printf("%s: %zu rates on %d streams of each kind\n", what, rates.size(), streams);
    fflush(stdout);
    for (int k = 0; k < kKinds; ++k) {
        for (int s = 0; s < streams; ++s) {
            startStream(static_cast<Kind>(k), 1000 * k + s + 1, 1 + (s * 7919) % kPoolBlockSize);
            char label[80];
            snprintf(label, sizeof label, "%s, %s stream %d", what, kKindNames[k], s);
            for (float r : rates) check(r, t, label);
        }
    }
}

// Rates from `from` up by `stride` bit patterns, below 36.
std::vector<float> ratesByBits(uint32_t from, uint32_t to, uint32_t stride) {
    std::vector<float> v;
    for (uint64_t b = from; b < to; b += stride) v.push_back(fromBits(static_cast<uint32_t>(b)));
    return v;
}

// Streams whose product of samples comes as close to e^-rate as the band
// of the fast count and its edges: a random prefix, then three samples a,
// c, b with a * c * b * prefix between lo and hi of e^-rate (relative
// distance, either side), then the stream's own samples. Three, because the
// products of two singles lie on a grid of 48 significant bits, about
// 2^-47 apart: too coarse for the distances below the product's rounding.
// Returns how many were made.
long nearTheBand(const std::vector<float> &rates, double lo, double hi, int perRate, Tally &t,
                 uint64_t seed) {
    Generator g{seed};
    long made = 0;
    startStream(kGrid24, seed, kPoolBlockSize - 1);
    for (float rate : rates) {
        const long double target = expl(-static_cast<long double>(rate));
        for (int i = 0; i < perRate; ++i) {
            std::vector<float> prefix;
            long double p = 1;
            // Prefix samples keep the product well above the target.
            const int length = static_cast<int>(g.next() >> 61);
            for (int j = 0; j < length; ++j) {
                const float u = sampleOf(kGrid24, g);
                if (p * u < 16 * target) break;
                prefix.push_back(u);
                p *= u;
            }
            const long double goal = target / p;  // below 1/16
            bool found = false;
            // About 2^-24 / (hi - lo) trials find one.
            const double trials = fmin(64 * 0x1p-24 / (hi - lo), 4e8);
            for (double trial = 0; trial < trials && !found; ++trial) {
                const float a = 0.5f + 0.5f * sampleOf(kFine, g);
                const float c = 0.25f + 0.75f * sampleOf(kFine, g);
                const float b = static_cast<float>(goal / a / c);
                if (!(b > 0 && b < 1 && c < 1 && a < 1)) continue;
                const long double d = fabsl(((p * a) * c) * b / target - 1);
                if (d <= hi && d >= lo) {
                    prefix.push_back(a);
                    prefix.push_back(c);
                    prefix.push_back(b);
                    found = true;
                }
            }
            if (!found) continue;
            putNext(prefix);
            check(rate, t, "near the band");
            ++made;
        }
    }
    return made;
}

// Streams of one repeated sample u, with the rates nearest n * -ln u and a
// few units either side: the loop sums equal logarithms up to its edge.
void repeatedSamples(int spread, Tally &t) {
    static const float samples[] = {0.5f, 0.25f, 0x1p-24f, 1.0f - 0x1p-24f, 0.75f, 0.1f, 0.9f,
                                    0x1p-149f};
    for (float u : samples) {
        const double step = -log(static_cast<double>(u));
        std::vector<float> rates;
        for (int n = 1; n * step < 36 && n <= 200; ++n) {
            const uint32_t centre = bitsOf(static_cast<float>(n * step));
            for (int d = -spread; d <= spread; ++d) {
                const float r = fromBits(centre + d);
                if (r > 0 && r < 36) rates.push_back(r);
            }
        }
        for (float r : rates) {
            startStream(kGrid24, 7, kPoolBlockSize - 1);
            std::vector<float> same(200, u);
            putNext(same);
            check(r, t, "repeated samples");
        }
    }
}

// The gateway's loop under the directed rounding modes must be the
// counting loop itself: each rate alone through drawPoissonCounts against
// countExactly from the same place.
void otherModes(const std::vector<float> &rates, Tally &t) {
    static const uint16_t modes[] = {0x077F, 0x0B7F, 0x0F7F};  // down, up, toward zero
    for (uint16_t cw : modes) {
        startStream(kGrid24, cw, 1000);
        for (float r : rates) {
            setX87ControlWord(cw);
            Snapshot after;
            const float viaGateway = gatewayCount(r, &after);
            const float exactSingle = loopCount(r);
            setX87ControlWord(kX87DefaultControl);
            ++t.checks;
            if (bitsOf(viaGateway) != bitsOf(exactSingle) || after.pool.remaining != uniformPool.remaining) {
                if (++t.differences <= 20)
                    printf("DIFFERENCE control word 0x%04X: rate %.9g: %.9g vs loop %.9g\n", cw, r,
                           viaGateway, exactSingle);
            }
        }
    }
}

// Normals for the normal approximation: most from a Box-Muller pair, the
// rest at the edges of the truncation by a store (|N| = 5 and the singles
// either side), zeros, tiny and huge ones, infinities and NaNs.
std::vector<float> normalsFor(size_t n, Generator &g) {
    static const float odd[] = {5.0f, -5.0f, 0x1.3ffffep2f, -0x1.3ffffep2f, 0x1.400002p2f,
                                -0x1.400002p2f, 0.0f, -0.0f, 0x1p-149f, -0x1p-149f, 0x1p30f,
                                -0x1p30f, 3e38f, -3e38f, INFINITY, -INFINITY, NAN, -NAN};
    std::vector<float> v(n);
    for (float &x : v) {
        const uint64_t r = g.next();
        if ((r >> 56) < 24) {
            x = odd[(r >> 40) % (sizeof odd / sizeof odd[0])];
        } else {
            const double u1 = (static_cast<double>(r >> 11) + 1) * 0x1p-53;
            const double u2 = static_cast<double>(g.next() >> 11) * 0x1p-53;
            x = static_cast<float>(sqrt(-2 * log(u1)) * cos(6.283185307179586 * u2));
        }
    }
    return v;
}

// Rates of every class: counting ones (below 2 too), normal-approximation
// ones up to and beyond 2^62 (where the truncation by a store gives way),
// zeros, NaNs, negative and infinite rates.
std::vector<float> mixedRates(size_t n, Generator &g) {
    static const float odd[] = {36.0f, 0x1.200002p5f, 100.0f, 1e4f, 0x1p24f, 0x1.fffffep61f,
                                0x1p62f, 0x1p63f, 3e38f, INFINITY, 0.0f, -0.0f, NAN, -1.0f,
                                0x1p-149f, 35.9f, 1.9f};
    std::vector<float> v(n);
    for (float &x : v) {
        const uint64_t r = g.next();
        const double u = static_cast<double>(r >> 11) * 0x1p-53;
        if ((r & 7) == 0)
            x = odd[(r >> 8) % (sizeof odd / sizeof odd[0])];
        else if ((r & 7) < 4)
            x = static_cast<float>(40 * u);
        else
            x = static_cast<float>(36 + 1e4 * u * u);
    }
    return v;
}

// Whole arrays through the gateway's loop against each element computed on
// its own by poissonSample with the truncation in the truncating control
// setting (the counting loop below 36), from the last element to the first:
// the same singles, and both pools at the same place afterwards. The loop
// runs with the truncation by a store (where this processor has it) and as
// on a processor without it, in the default setting and the directed ones.
void wholeArrays(int arrays, size_t length, Tally &t) {
    static const uint16_t modes[] = {kX87DefaultControl, 0x077F, 0x0B7F, 0x0F7F};
    const bool hasStore = hasTruncatingStore();
    Generator g{2024};
    for (int a = 0; a < arrays; ++a) {
        const std::vector<float> rates = mixedRates(length, g);
        std::vector<float> normals = normalsFor(length + 1, g);
        const uint16_t cw = modes[a % 4];
        startStream(a % 2 ? kHostile : kGrid24, 500 + a, 1 + (a * 4099) % kPoolBlockSize);
        const Snapshot before = snapshot();
        normalPool = RandomPool{nullptr, static_cast<int32_t>(normals.size()), normals.data()};

        std::vector<float> expected(length);
        setX87ControlWord(cw);
        const uint16_t control = x87ControlWord();
        int64_t scratch;
        for (size_t i = length; i-- > 0;)
            storeSingleLast(&expected[i], poissonSample(&rates[i], &control, 0.0f, &scratch));
        setX87ControlWord(kX87DefaultControl);
        const Snapshot expectedAfter = snapshot();
        const int32_t normalsLeft = normalPool.remaining;

        for (int8_t store : {int8_t{1}, int8_t{0}}) {
            if (store && !hasStore) continue;
            restore(before);
            normalPool = RandomPool{nullptr, static_cast<int32_t>(normals.size()), normals.data()};
            truncatingStoreKnown = store;
            std::vector<float> counts(length);
            setX87ControlWord(cw);
            drawPoissonCounts(rates.data(), counts.data(), length);
            setX87ControlWord(kX87DefaultControl);
            ++t.checks;
            size_t first = length;
            for (size_t i = 0; i < length && first == length; ++i)
                if (bitsOf(counts[i]) != bitsOf(expected[i])) first = i;
            if (first < length || uniformPool.remaining != expectedAfter.pool.remaining ||
                host.refills != expectedAfter.host.refills || normalPool.remaining != normalsLeft) {
                if (++t.differences <= 20)
                    printf("DIFFERENCE whole array %d (control word 0x%04X, %s): element %zu, rate %.9g: "
                           "%.9g vs %.9g; pools %d/%d vs %d/%d\n",
                           a, cw, store ? "truncation by a store" : "no truncating store", first,
                           first < length ? rates[first] : 0.0f, first < length ? counts[first] : 0.0f,
                           first < length ? expected[first] : 0.0f, uniformPool.remaining,
                           normalPool.remaining, expectedAfter.pool.remaining, normalsLeft);
            }
        }
        truncatingStoreKnown = -1;
    }
    normalPool = RandomPool{};
}

// expNegExtended against the C library's expl (only a yardstick here): the
// band needs e^-rate within far less than 2^-40.
double largestExpError(const std::vector<float> &rates) {
    double worst = 0;
    for (float r : rates) {
        const long double mine = expNegExtended(r);
        const long double libm = expl(-static_cast<long double>(r));
        const double e = static_cast<double>(fabsl(mine / libm - 1));
        if (e > worst) worst = e;
    }
    return worst;
}

}  // namespace

int main(int argc, char **argv) {
    const bool quick = argc > 1 && strcmp(argv[1], "--quick") == 0;
    resetFpuState();
    if (!defaultControlInForce()) {
        printf("cannot set the default floating-point control\n");
        return 1;
    }
    const clock_t start = clock();
    Tally t;
    const uint32_t below36 = bitsOf(36.0f);

    // Every float of dense windows: just below 36, around 0.5, 5 and 20.
    std::vector<float> dense = ratesByBits(bitsOf(35.9f), below36, quick ? 61 : 1);
    for (float centre : {0.5f, 5.0f, 20.0f}) {
        const std::vector<float> w = ratesByBits(bitsOf(centre) - 2000, bitsOf(centre) + 2000, quick ? 31 : 1);
        dense.insert(dense.end(), w.begin(), w.end());
    }
    onStreams(dense, quick ? 2 : 8, t, "dense window");
    const long denseChecks = t.checks;

    // A sweep over all bit patterns below 36, subnormals included.
    const std::vector<float> sweep = ratesByBits(1, below36, quick ? 65521 : 997);
    onStreams(sweep, quick ? 2 : 6, t, "bit sweep");
    const long sweepChecks = t.checks - denseChecks;

    // Rates evenly spaced in value.
    std::vector<float> even;
    for (int i = 1; i < (quick ? 2000 : 200000); ++i) even.push_back(36.0f * i / (quick ? 2000 : 200000));
    onStreams(even, quick ? 2 : 6, t, "even rates");

    // Inside the band and on both sides of its edges.
    std::vector<float> bandRates;
    for (int i = 0; i < (quick ? 40 : 400); ++i) bandRates.push_back(36.0f * (i + 0.5f) / (quick ? 40 : 400));
    long band = 0;
    // Outside the band near its edge, inside near its edge, deep inside.
    const double ranges[][2] = {{0x1p-40, 0x1p-39}, {0x1p-41, 0x1p-40}, {0, 0x1p-43}};
    for (const auto &r : ranges) band += nearTheBand(bandRates, r[0], r[1], quick ? 2 : 10, t, 77 + band);
    // Closer than the product's own rounding, where only the band keeps the
    // decision right (about 2^26 trials each).
    std::vector<float> few;
    for (size_t i = 0; i < bandRates.size(); i += quick ? 10 : 20) few.push_back(bandRates[i]);
    band += nearTheBand(few, 0, 0x1p-50, quick ? 1 : 2, t, 99);

    repeatedSamples(quick ? 2 : 16, t);
    otherModes(even, t);
    const long arraysBefore = t.checks;
    wholeArrays(quick ? 40 : 400, quick ? 5000 : 20000, t);
    const long arrayChecks = t.checks - arraysBefore;
    const double expError = largestExpError(even);

    printf("counting_verify%s: %ld checks (%ld dense-window, %ld bit-sweep, %ld near the band, "
           "%ld whole arrays), %ld differences; largest relative difference of expNegExtended "
           "from expl %.3g; %.1f s\n",
           quick ? " --quick" : "", t.checks, denseChecks, sweepChecks, band, arrayChecks, t.differences,
           expError, static_cast<double>(clock() - start) / CLOCKS_PER_SEC);
    if (expError > 0x1p-50) {
        printf("expNegExtended is further from expl than the band's argument allows\n");
        return 1;
    }
    return t.differences == 0 ? 0 : 1;
}
