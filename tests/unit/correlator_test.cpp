// The correlator's two ways (photon by photon over streams, bin by bin over
// the trace) against each other and against the definition written out,
// on random traces of awkward lengths; and the checks of its input.
#include "correlator.h"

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
    // and in the last, partial block; -0.0 is a zero.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {-1.0, nan, inf, -inf}) {
        for (size_t at : {0, 5, 31, 32, 64, 99}) {
            std::vector<double> x(100, 0.0);
            x[3] = 1.0;
            x[at] = bad;
            Stream s;
            EXPECT_FALSE(streamFromCounts(x.data(), x.size(), &s)) << bad << " at " << at;
            EXPECT_FALSE(validCounts(x.data(), x.size())) << bad << " at " << at;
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

}  // namespace
