// The correlator's two ways (photon by photon over streams, bin by bin over
// the trace) against each other and against the definition written out,
// on random traces of awkward lengths; and the checks of its input.
#include "correlator.h"
#include "whole_counts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// The sums of every lag by the definition: block sums of width 2^level,
// then the pairs of blocks q apart.
std::vector<LagSums> definition(std::vector<double> x, std::vector<double> y, int L, int64_t maxLag) {
    std::vector<LagSums> out;
    int64_t width = 1;
    for (int level = 0; !x.empty(); ++level) {
        const int64_t n = static_cast<int64_t>(x.size());
        for (int64_t q = level == 0 ? 1 : L + 1; q <= 2 * L; ++q) {
            if (q * width > maxLag || q >= n) return out;
            LagSums s{q * width, 0.0, 0.0, 0.0, static_cast<double>(n - q)};
            for (int64_t t = 0; t + q < n; ++t) {
                s.products += x[t] * y[t + q];
                s.early += x[t];
                s.late += y[t + q];
            }
            out.push_back(s);
        }
        std::vector<double> cx(x.size() / 2), cy(y.size() / 2);
        for (size_t b = 0; b < cx.size(); ++b) {
            cx[b] = x[2 * b] + x[2 * b + 1];
            cy[b] = y[2 * b] + y[2 * b + 1];
        }
        x.swap(cx);
        y.swap(cy);
        width *= 2;
    }
    return out;
}

std::vector<double> trace(size_t n, double occupancy, std::mt19937 &g) {
    std::bernoulli_distribution photon(occupancy);
    std::uniform_int_distribution<int> count(1, 3);
    std::vector<double> x(n);
    for (auto &v : x) v = photon(g) ? count(g) : 0.0;
    return x;
}

Stream streamOf(const std::vector<double> &x) {
    Stream s;
    EXPECT_TRUE(streamFromCounts(x.data(), x.size(), &s));
    return s;
}

void expectSame(const std::vector<LagSums> &a, const std::vector<LagSums> &b, bool exact) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].lag, b[i].lag);
        EXPECT_EQ(a[i].pairs, b[i].pairs);
        if (exact) {
            EXPECT_EQ(a[i].products, b[i].products) << "lag " << a[i].lag;
            EXPECT_EQ(a[i].early, b[i].early) << "lag " << a[i].lag;
            EXPECT_EQ(a[i].late, b[i].late) << "lag " << a[i].lag;
        } else {
            EXPECT_NEAR(a[i].products, b[i].products, 1e-9 * std::fabs(b[i].products));
            EXPECT_NEAR(a[i].early, b[i].early, 1e-9 * std::fabs(b[i].early));
            EXPECT_NEAR(a[i].late, b[i].late, 1e-9 * std::fabs(b[i].late));
        }
    }
}

TEST(Correlator, BothWaysGiveTheDefinitionOnRandomTraces) {
    std::mt19937 g(7);
    for (size_t n : {0, 1, 2, 3, 17, 33, 64, 65, 1001, 4099}) {
        for (double occupancy : {0.0, 0.02, 0.5, 1.0}) {
            for (int L : {8, 16}) {
                for (bool same : {true, false}) {
                    const std::vector<double> x = trace(n, occupancy, g);
                    const std::vector<double> y = same ? x : trace(n, occupancy, g);
                    for (int64_t maxLag : {int64_t{1}, int64_t{40}, int64_t{1} << 40}) {
                        SCOPED_TRACE(testing::Message() << "n " << n << " occupancy " << occupancy
                                                        << " L " << L << " same " << same
                                                        << " maxLag " << maxLag);
                        const int64_t bins = static_cast<int64_t>(n);
                        const auto sparse = correlate(streamOf(x), streamOf(y), same, bins, L, maxLag);
                        const auto dense =
                            correlateDense(x.data(), same ? x.data() : y.data(), bins, L, maxLag);
                        expectSame(dense, sparse, true);
                        expectSame(sparse, definition(x, y, L, maxLag), false);
                    }
                }
            }
        }
    }
}

TEST(Correlator, BothWaysAddInTheSameOrderForFractionalCounts) {
    // Whole counts sum exactly in any order; fractional ones (weights, say)
    // show the order: the two ways must still agree bit for bit, over
    // traces long enough for many chunks, mostly empty ones and full ones.
    std::mt19937 g(11);
    std::uniform_real_distribution<double> weight(0.0, 3.0);
    for (size_t n : {1001, 5003}) {
        for (double occupancy : {0.02, 0.3, 1.0}) {
            std::bernoulli_distribution photon(occupancy);
            std::vector<double> x(n), y(n);
            for (size_t i = 0; i < n; ++i) {
                x[i] = photon(g) ? weight(g) : 0.0;
                y[i] = photon(g) ? weight(g) : 0.0;
            }
            for (int L : {8, 16}) {
                for (bool same : {true, false}) {
                    SCOPED_TRACE(testing::Message() << "n " << n << " occupancy " << occupancy
                                                    << " L " << L << " same " << same);
                    const int64_t bins = static_cast<int64_t>(n);
                    const auto sparse = correlate(streamOf(x), streamOf(y), same, bins, L, bins);
                    const auto dense = correlateDense(x.data(), same ? x.data() : y.data(), bins, L, bins);
                    expectSame(dense, sparse, true);
                }
            }
        }
    }
}

TEST(Correlator, WholeCountsAgreeWithThePhotonWalkBitForBit) {
    // Whole counts of each size the dense way treats apart: up to 31
    // (8-bit products), up to 2047 (16-bit), 2047 next to 2047 (a later
    // level's sums outgrow 16 bits and go on in doubles) and 2048 (doubles
    // throughout), drawn or the largest in every bin (the sums held in
    // narrow lanes at their fullest); one fraction or one bad count in a
    // late chunk. Over several chunks and awkward lengths, with AVX2 where
    // the processor has it and with SSE2 alone, against the
    // photon-by-photon way.
    std::mt19937 g(5);
    for (int most : {1, 31, 32, 2047, 2048}) {
        for (size_t n : {5, 2047, 6151}) {
            for (int late : {0, 1, 2, 3}) {   // as drawn, a fraction, a NaN; 3: full
                for (bool same : {true, false}) {
                    std::bernoulli_distribution photon(late == 3 ? 1.0 : 0.4);
                    std::uniform_int_distribution<int> count(late == 3 ? most : 1, most);
                    std::vector<double> x(n), y(n);
                    for (size_t i = 0; i < n; ++i) {
                        x[i] = photon(g) ? count(g) : 0.0;
                        y[i] = photon(g) ? count(g) : 0.0;
                    }
                    x[n / 2] = y[n / 3] = most;
                    if (most == 2047 && n > 4) x[2] = x[3] = most;
                    if (late == 1 && n > 5000) (same ? x : y)[5000] = 0.5;
                    if (late == 2 && n > 5000) (same ? x : y)[5000] = std::nan("");
                    const double *yv = same ? x.data() : y.data();
                    const int64_t bins = static_cast<int64_t>(n);
                    for (int L : {8, 16}) {
                        for (int64_t maxLag : {int64_t{40}, bins}) {
                            SCOPED_TRACE(testing::Message() << "most " << most << " n " << n << " late " << late
                                                            << " same " << same << " L " << L << " maxLag "
                                                            << maxLag);
                            bool valid = false;
                            const auto dense = correlateDense(x.data(), yv, bins, L, maxLag, &valid);
                            if (late == 2 && n > 5000) {
                                EXPECT_FALSE(valid);
                                continue;
                            }
                            ASSERT_TRUE(valid);
                            const auto sparse = correlate(streamOf(x), streamOf(same ? x : y), same, bins, L, maxLag);
                            expectSame(dense, sparse, true);
                            std::vector<LagSums> narrow;
                            WholeRest rest;
                            const bool whole = correlateWholeCounts(x.data(), yv, bins, L, maxLag, narrow, &rest, false);
                            EXPECT_EQ(whole, most <= 2047 && !(late == 1 && n > 5000));
                            if (!whole) continue;
                            // In SSE2 alone, the rows up to where doubles take over.
                            ASSERT_LE(narrow.size(), sparse.size());
                            expectSame(narrow, std::vector<LagSums>(sparse.begin(), sparse.begin() + narrow.size()),
                                       true);
                            if (rest.bins == 0) {
                                EXPECT_EQ(narrow.size(), sparse.size());
                            }
                            if (most == 2047 && maxLag == bins && n > 2000) {
                                EXPECT_GT(rest.bins, 0);
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(Correlator, PhotonBinsMakeTheStreamOfTheirTrace) {
    const double bins[] = {0, 0, 3, 7, 7, 7, 40};
    const Stream s = streamFromSortedBins(bins, 7);
    EXPECT_EQ(s.bin, (std::vector<int64_t>{0, 3, 7, 40}));
    EXPECT_EQ(s.weight, (std::vector<double>{2, 1, 3, 1}));
    const Stream piece = slice(s, 3, 5);   // bins 3 .. 7
    EXPECT_EQ(piece.bin, (std::vector<int64_t>{0, 4}));
    EXPECT_EQ(piece.weight, (std::vector<double>{1, 3}));
    EXPECT_TRUE(slice(s, 41, 10).bin.empty());
}

TEST(Correlator, CountsMustBeFiniteAndNonnegative) {
    // A bad value inside a block of 32, in a block of its own among zeros,
    // and in the last, partial block; in a trace long enough to be read as
    // four quarters side by side, in each quarter and in the rest after
    // them; -0.0 is a zero.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {-1.0, nan, inf, -inf}) {
        for (size_t n : {100, 1000}) {
            for (size_t at : {0, 5, 31, 32, 64, 99, 300, 500, 700, 900, 999}) {
                if (at >= n) continue;
                std::vector<double> x(n, 0.0);
                x[3] = 1.0;
                x[at] = bad;
                Stream s;
                EXPECT_FALSE(streamFromCounts(x.data(), x.size(), &s)) << bad << " at " << at << " of " << n;
                EXPECT_FALSE(validCounts(x.data(), x.size())) << bad << " at " << at << " of " << n;
            }
        }
    }
    std::vector<double> x(70, 0.0);
    x[40] = -0.0;
    x[69] = 2.0;
    Stream s;
    ASSERT_TRUE(streamFromCounts(x.data(), x.size(), &s));
    EXPECT_EQ(s.bin, (std::vector<int64_t>{69}));
    EXPECT_TRUE(validCounts(x.data(), x.size()));
}

TEST(Correlator, DenseWayFindsBadCountsOnItsWay) {
    // The dense way checks the counts within its first pass: in the part
    // read two bins at a time and in the last bins, of x and of y, for
    // both sizes of its first level; -0.0 is a zero there too.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int L : {8, 16}) {
        for (double bad : {-1.0, nan, inf, -inf}) {
            for (size_t at : {0, 1, 50, 98, 99}) {
                for (bool inY : {false, true}) {
                    std::vector<double> x(100, 1.0), y(100, 2.0);
                    (inY ? y : x)[at] = bad;
                    bool valid = true;
                    correlateDense(x.data(), y.data(), 100, L, 99, &valid);
                    EXPECT_FALSE(valid) << bad << " at " << at << (inY ? " in y" : " in x");
                    if (!inY) {
                        valid = true;
                        correlateDense(x.data(), x.data(), 100, L, 99, &valid);
                        EXPECT_FALSE(valid) << bad << " at " << at << ", autocorrelation";
                    }
                }
            }
        }
    }
    std::vector<double> x(100, 1.0);
    x[7] = -0.0;
    x[99] = 0.0;
    bool valid = false;
    correlateDense(x.data(), x.data(), 100, 8, 99, &valid);
    EXPECT_TRUE(valid);
}

}  // namespace
