// The correlator's two ways (photon by photon over streams, bin by bin over
// the trace) against each other and against the definition written out,
// on random traces of awkward lengths; the checks of its input; and the
// MEX-function mtcorrelate on the host emulation (on Windows the DLL).
#include "correlator.h"
#include "whole_counts.h"

#include <gtest/gtest.h>
#include <string.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "emulation.h"

namespace {

// The sums of every lag by the definition: block sums of width 2^level,
// then the pairs of blocks q apart.
std::vector<LagSums> definition(std::vector<double> x, std::vector<double> y, int L, int64_t maxLag) {
    // x and y must have the same length. They are taken by value because each level replaces them
    // by their halved versions.
    std::vector<LagSums> out;
    int64_t width = 1;
    for (int level = 0; !x.empty(); ++level) {
        const int64_t n = static_cast<int64_t>(x.size());
        // Level 0 gives the lags 1 to 2L, later levels the blocks L+1 to 2L apart. Smaller
        // distances would repeat lags already given: with L = 8 the lags run 1 to 16, then 18, 20
        // up to 32, then 36, 40 up to 64.
        for (int64_t q = level == 0 ? 1 : L + 1; q <= 2 * L; ++q) {
            // Returning from the whole function is right for both conditions. Lags only grow from
            // here on, and if q blocks do not fit now, with q at most 2L, the next level has at
            // most L blocks while its distances begin at L+1.
            if (q * width > maxLag || q >= n) return out;
            // The lag is given in bins of the original trace, whatever the level, and the last
            // field counts the pairs of blocks.
            LagSums s{q * width, 0.0, 0.0, 0.0, static_cast<double>(n - q)};
            // The early sum leaves out the last q blocks of x and the late sum the first q of y,
            // so both cover just the blocks that take part in a pair. With n = 5 and q = 2 they
            // cover x[0] to x[2] and y[2] to y[4].
            for (int64_t t = 0; t + q < n; ++t) {
                s.products += x[t] * y[t + q];
                s.early += x[t];
                s.late += y[t + q];
            }
            out.push_back(s);
        }
        // Integer division drops an unpaired last block: 17 blocks become 8, and the 17th counts
        // at no later level.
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

// Occupancy is the chance that a bin holds anything; a filled bin gets 1, 2 or 3. The generator is
// passed by reference and moves on, so two calls in a row give different traces.
std::vector<double> trace(size_t n, double occupancy, std::mt19937 &g) {
    std::bernoulli_distribution photon(occupancy);
    std::uniform_int_distribution<int> count(1, 3);
    std::vector<double> x(n);
    for (auto &v : x) v = photon(g) ? count(g) : 0.0;
    return x;
}

// The check is an EXPECT, as an ASSERT cannot be used in a function that returns a value. After a
// refused trace the test therefore goes on with whatever the stream holds.
Stream streamOf(const std::vector<double> &x) {
    Stream s;
    EXPECT_TRUE(streamFromCounts(x.data(), x.size(), &s));
    return s;
}

// Lags and pairs must be equal in both modes; exact extends that to the three sums. A failed
// ASSERT leaves this function but not the test that called it.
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
            // The tolerance is relative to b, which is therefore the reference. Where its sum is 0
            // the tolerance is 0 too, and a must be exactly 0.
            EXPECT_NEAR(a[i].products, b[i].products, 1e-9 * std::fabs(b[i].products));
            EXPECT_NEAR(a[i].early, b[i].early, 1e-9 * std::fabs(b[i].early));
            EXPECT_NEAR(a[i].late, b[i].late, 1e-9 * std::fabs(b[i].late));
        }
    }
}

TEST(Correlator, BothWaysGiveTheDefinitionOnRandomTraces) {
    std::mt19937 g(7);
    // Lengths 0 and 1 have no pair at all, 2 has a single one, and 17, 33 and 65 are one more than
    // a power of two, so that halving drops a bin.
    for (size_t n : {0, 1, 2, 3, 17, 33, 64, 65, 1001, 4099}) {
        for (double occupancy : {0.0, 0.02, 0.5, 1.0}) {
            for (int L : {8, 16}) {
                for (bool same : {true, false}) {
                    const std::vector<double> x = trace(n, occupancy, g);
                    const std::vector<double> y = same ? x : trace(n, occupancy, g);
                    // A limit of 1 leaves a single lag, 40 stops inside a later level, and 2^40
                    // lies beyond these traces, so that their length ends the list.
                    for (int64_t maxLag : {int64_t{1}, int64_t{40}, int64_t{1} << 40}) {
                        SCOPED_TRACE(testing::Message() << "n " << n << " occupancy " << occupancy
                                                        << " L " << L << " same " << same
                                                        << " maxLag " << maxLag);
                        const int64_t bins = static_cast<int64_t>(n);
                        // The autocorrelation is asked for in two manners: the photon way gets a
                        // flag and two equal streams, the dense way gets the same pointer twice.
                        const auto sparse = correlate(streamOf(x), streamOf(y), same, bins, L, maxLag);
                        const auto dense =
                            correlateDense(x.data(), same ? x.data() : y.data(), bins, L, maxLag);
                        // The two ways are compared bit for bit first. The sparse result then
                        // stands for both when it is held against the definition, to a relative
                        // 1e-9.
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
                    // The number of bins serves as the largest lag. No lag reaches it, so the
                    // length of the trace ends the list and the highest levels are compared too.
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
    // (8-bit products), up to 127 (level 0 straight from the doubles, where
    // the processor has AVX-512), up to 2047 (16-bit), 2047 next to 2047 (a later
    // level's sums outgrow 16 bits and go on in doubles) and 2048 (doubles
    // throughout), drawn or the largest in every bin (the sums held in
    // narrow lanes at their fullest); one fraction or one bad count in a
    // late chunk. Over several chunks and awkward lengths, with AVX-512
    // and AVX2 where the processor has them and with SSE2 alone, against
    // the photon-by-photon way.
    std::mt19937 g(5);
    for (int most : {1, 31, 32, 127, 128, 2047, 2048}) {
        for (size_t n : {5, 2047, 6151}) {
            for (int late : {0, 1, 2, 3}) {   // as drawn, a fraction, a NaN; 3: full
                for (bool same : {true, false}) {
                    // With late at 3 the chance is 1 and the range of counts shrinks to most
                    // alone, so both traces hold the largest value in every bin.
                    std::bernoulli_distribution photon(late == 3 ? 1.0 : 0.4);
                    std::uniform_int_distribution<int> count(late == 3 ? most : 1, most);
                    std::vector<double> x(n), y(n);
                    for (size_t i = 0; i < n; ++i) {
                        x[i] = photon(g) ? count(g) : 0.0;
                        y[i] = photon(g) ? count(g) : 0.0;
                    }
                    // Puts the largest count into both traces, since a random draw may miss it and
                    // the case would then test a smaller size than its name says.
                    x[n / 2] = y[n / 3] = most;
                    // Bins 2 and 3 fold into one block at the next level, giving 4094. That makes
                    // the outgrowing of 16 bits certain instead of a matter of luck.
                    if (most == 2047 && n > 4) x[2] = x[3] = most;
                    // Bin 5000 exists only in the longest trace, so for the shorter ones these
                    // settings repeat the plain draw. In a cross-correlation the value goes into
                    // y, which shows that the second trace is examined as well.
                    if (late == 1 && n > 5000) (same ? x : y)[5000] = 0.5;
                    if (late == 2 && n > 5000) (same ? x : y)[5000] = std::nan("");
                    const double *yv = same ? x.data() : y.data();
                    const int64_t bins = static_cast<int64_t>(n);
                    for (int L : {8, 16}) {
                        for (int64_t maxLag : {int64_t{40}, bins}) {
                            SCOPED_TRACE(testing::Message() << "most " << most << " n " << n << " late " << late
                                                            << " same " << same << " L " << L << " maxLag "
                                                            << maxLag);
                            // Starts as false, so the ASSERT below holds only if the call has set
                            // it.
                            bool valid = false;
                            const auto dense = correlateDense(x.data(), yv, bins, L, maxLag, &valid);
                            // With a NaN the verdict is all that counts. The sums are not
                            // compared, and streamOf would report the refused trace as a failure.
                            if (late == 2 && n > 5000) {
                                EXPECT_FALSE(valid);
                                continue;
                            }
                            ASSERT_TRUE(valid);
                            const auto sparse = correlate(streamOf(x), streamOf(same ? x : y), same, bins, L, maxLag);
                            expectSame(dense, sparse, true);
                            // In SSE2 alone and in AVX2 without AVX-512 (where the
                            // processor has them), the rows up to where doubles take over.
                            for (int widest : {128, 256}) {
                                std::vector<LagSums> narrow;
                                WholeRest rest;
                                const bool whole =
                                    correlateWholeCounts(x.data(), yv, bins, L, maxLag, narrow, &rest, widest);
                                // The whole-count way must decline exactly when a value above 2047
                                // or a fraction is present; NaN has been dealt with above. A wrong
                                // refusal fails here just as a wrong acceptance does.
                                EXPECT_EQ(whole, most <= 2047 && !(late == 1 && n > 5000));
                                if (!whole) continue;
                                // This way may stop early and leave the remaining levels to
                                // doubles, so its rows need only be the beginning of the full
                                // list. The length is checked first because the next line takes
                                // that many rows from sparse.
                                ASSERT_LE(narrow.size(), sparse.size());
                                expectSame(narrow,
                                           std::vector<LagSums>(sparse.begin(), sparse.begin() + narrow.size()), true);
                                // No bins left over means that nothing remains to be done, and
                                // then the list must be complete.
                                if (rest.bins == 0) {
                                    EXPECT_EQ(narrow.size(), sparse.size());
                                }
                                // The pair of 2047s sums to 4094 at the next level, so with no
                                // limit on the lag some bins must be left over. Without this check
                                // the handover could go untested unnoticed.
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
}

TEST(Correlator, WholeCountsStayExactOverLongFullTraces) {
    // 127 in every bin of 2.2 million: lag q's products are 127^2 (n - q),
    // beyond what the 32-bit lanes of the byte dot products hold unless
    // they are added out on the way.
    const int64_t n = 2200000;
    // 127 squared is 16129, and over 2.2 million bins that adds up to about 3.5e10, while 32 bits
    // end near 4.3e9.
    const std::vector<double> x(static_cast<size_t>(n), 127.0);
    bool valid = false;
    const auto rows = correlateDense(x.data(), x.data(), n, 8, 40, &valid);
    ASSERT_TRUE(valid);
    ASSERT_FALSE(rows.empty());
    for (const LagSums &r : rows) {
        // Doubling w until the lag is at most 16 w finds the level, since with 8 lags per octave a
        // level reaches up to 16 blocks. Lag 16 keeps w = 1, lag 18 gives 2 and lag 40 gives 4.
        int64_t w = 1;   // the width of the bins of the lag's level
        while (r.lag > 16 * w) w *= 2;
        // Blocks at this level less the distance in blocks. For lag 18 that is 1100000 - 9 =
        // 1099991.
        const int64_t pairs = n / w - r.lag / w;
        EXPECT_EQ(r.pairs, static_cast<double>(pairs)) << r.lag;
        // A block of w bins holds 127 w, so a product of two blocks has w twice. The product is
        // formed in doubles from the left and stays far below 2^53, so equality can be demanded.
        EXPECT_EQ(r.products, 127.0 * 127.0 * w * w * pairs) << r.lag;
        EXPECT_EQ(r.early, 127.0 * w * pairs) << r.lag;
        EXPECT_EQ(r.late, 127.0 * w * pairs) << r.lag;
    }
}

TEST(Correlator, PhotonBinsMakeTheStreamOfTheirTrace) {
    // Sorted bins with repeats: one entry per photon. Repeats must merge into one bin whose weight
    // is their number, so the three 7s become bin 7 with weight 3.
    const double bins[] = {0, 0, 3, 7, 7, 7, 40};
    Stream s;
    streamFromSortedBins(bins, 7, &s);
    EXPECT_EQ(s.bin, (std::vector<int64_t>{0, 3, 7, 40}));
    EXPECT_EQ(s.weight, (std::vector<double>{2, 1, 3, 1}));
    // The arguments are the first bin and the number of bins, and the result counts from the start
    // of the piece: bin 3 becomes 0, bin 7 becomes 4, and 40 falls outside.
    const Stream piece = slice(s, 3, 5);   // bins 3 .. 7
    EXPECT_EQ(piece.bin, (std::vector<int64_t>{0, 4}));
    EXPECT_EQ(piece.weight, (std::vector<double>{1, 3}));
    // A piece that begins after the last photon is an empty stream, not an error.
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
                // The list of places serves both lengths; those past the end of the shorter trace
                // are skipped.
                if (at >= n) continue;
                std::vector<double> x(n, 0.0);
                // A good count keeps the trace from being all zeros but for the bad value. Bin 3
                // is not among the places tried, so it is never overwritten.
                x[3] = 1.0;
                x[at] = bad;
                Stream s;
                EXPECT_FALSE(streamFromCounts(x.data(), x.size(), &s)) << bad << " at " << at << " of " << n;
                // The check that builds no stream must reach the same verdict as the one that
                // does.
                EXPECT_FALSE(validCounts(x.data(), x.size())) << bad << " at " << at << " of " << n;
            }
        }
    }
    std::vector<double> x(70, 0.0);
    // The sign bit of -0.0 is set, so a test of that bit alone would refuse it. It must pass as a
    // zero and also leave no entry in the stream, which is why only bin 69 is expected.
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
                    // Starts as true here, so the call has to set it to false; a flag left
                    // untouched would fail the test.
                    bool valid = true;
                    correlateDense(x.data(), y.data(), 100, L, 99, &valid);
                    EXPECT_FALSE(valid) << bad << " at " << at << (inY ? " in y" : " in x");
                    // The autocorrelation reads x alone, so it is tried only when the bad value is
                    // there.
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
    // Starts as false, so acceptance too must be written by the call.
    bool valid = false;
    correlateDense(x.data(), x.data(), 100, 8, 99, &valid);
    EXPECT_TRUE(valid);
}

// ---- the MEX-function ------------------------------------------------------

class Gateway : public DeliverableTest {
protected:
    Gateway() : DeliverableTest(MTCORRELATE_MEX) {}
};

// Without dims the values make a column. With dims their product must equal the number of values,
// as the copy does not check it.
mxArray *doubles(const std::vector<double> &v, std::vector<size_t> dims = {}) {
    if (dims.empty()) dims = {v.size(), 1};
    mxArray *a = emu::makeArray(mxDOUBLE_CLASS, dims);
    if (!v.empty()) memcpy(mxGetData(a), v.data(), v.size() * sizeof(double));
    return a;
}

// A 0-by-0 array marks an argument as not given: in second place it asks for the autocorrelation,
// in fifth place it says that the first two inputs are traces and not photon bins.
mxArray *none() { return emu::makeArray(mxDOUBLE_CLASS, {0, 0}); }

// An array without data may have a null pointer, which is turned into an empty vector here.
std::vector<double> valuesOf(const mxArray *a) {
    const double *p = static_cast<const double *>(mxGetData(a));
    return p ? std::vector<double>(p, p + mxGetNumberOfElements(a)) : std::vector<double>();
}

// R's rows against the sums of the definition, and its sixth column
// against G formed from them here.
void expectTable(const mxArray *R, const std::vector<LagSums> &want) {
    const size_t n = want.size();
    // The columns are lag, products, early sum, late sum, pairs and G, stored one after another,
    // so column c of row i is r[i + c * n]. The shape is asserted first because the reads below
    // rely on it.
    ASSERT_EQ(emu::dimensions(R), (std::vector<size_t>{n, 6}));
    const std::vector<double> r = valuesOf(R);
    for (size_t i = 0; i < n; ++i) {
        const LagSums &w = want[i];
        EXPECT_EQ(r[i], static_cast<double>(w.lag));
        EXPECT_NEAR(r[i + n], w.products, 1e-9 * std::fabs(w.products));
        EXPECT_NEAR(r[i + 2 * n], w.early, 1e-9 * std::fabs(w.early));
        EXPECT_NEAR(r[i + 3 * n], w.late, 1e-9 * std::fabs(w.late));
        EXPECT_EQ(r[i + 4 * n], w.pairs);
        // The mean product over the product of the two means, less 1, so unrelated traces give
        // about 0. With products 6, early and late 4 each and 4 pairs it is 1.5 / (1 * 1) - 1 =
        // 0.5.
        const double G = (w.products / w.pairs) / ((w.early / w.pairs) * (w.late / w.pairs)) - 1.0;
        // The small absolute part is needed where G is close to 0 and a relative tolerance alone
        // would leave no room for rounding.
        EXPECT_NEAR(r[i + 5 * n], G, 1e-12 * std::fabs(G) + 1e-15) << "lag " << w.lag;
    }
}

TEST_F(Gateway, TableHoldsTheSumsAndTheCorrelationOfEachLag) {
    // Sparse and dense traces (the two ways), auto and cross, rows and
    // columns, 8 and 16 lags per octave.
    std::mt19937 g(3);
    for (double occupancy : {0.02, 0.6}) {
        for (bool same : {true, false}) {
            for (int L : {8, 16}) {
                SCOPED_TRACE(testing::Message() << "occupancy " << occupancy << " same " << same << " L " << L);
                const std::vector<double> x = trace(3001, occupancy, g);
                const std::vector<double> y = same ? x : trace(3001, occupancy, g);
                // x goes in as a row and y as a column, so the cross-correlations also show that
                // the two orientations may be mixed. The limit of 700 is far below the 3001 bins
                // and therefore ends the list.
                const emu::CallResult r =
                    ok(1, {doubles(x, {1, x.size()}), same ? none() : doubles(y), emu::makeDouble(L),
                           emu::makeDouble(700)});
                expectTable(r.outputs[0], definition(x, y, L, 700));
            }
        }
    }
}

TEST_F(Gateway, PhotonBinsGiveTheCorrelationOfTheirTrace) {
    // Bins count from 0 and repeat once per photon. The last photon is in bin 98 while the fifth
    // input says 100 bins, so the empty bin 99 must still be counted in the pairs.
    const std::vector<double> bins = {0, 0, 3, 7, 7, 7, 40, 41, 90, 98, 98};
    std::vector<double> x(100, 0.0);
    for (double b : bins) x[static_cast<size_t>(b)] += 1.0;
    const emu::CallResult r =
        ok(1, {doubles(bins), none(), emu::makeDouble(8), emu::makeDouble(60), emu::makeDouble(100)});
    expectTable(r.outputs[0], definition(x, x, 8, 60));
}

TEST_F(Gateway, PiecesHoldTheCorrelationOfEachPieceAlone) {
    // 7 pieces of floor(2003 / 7) = 286 bins, the last 1 bin left out;
    // lags beyond a piece are NaN there.
    std::mt19937 g(9);
    const std::vector<double> x = trace(2003, 0.3, g);
    const std::vector<double> y = trace(2003, 0.3, g);
    const emu::CallResult r =
        ok(2, {doubles(x), doubles(y), emu::makeDouble(8), emu::makeDouble(1000), none(), emu::makeDouble(7)});
    // The number of rows comes from the table of the whole trace, which reaches lag 1000. Pieces
    // have the same sequence of lags but end sooner, so their values fill the first rows of a
    // column and the rest is NaN.
    const size_t rows = emu::dimensions(r.outputs[0])[0];
    ASSERT_EQ(emu::dimensions(r.outputs[1]), (std::vector<size_t>{rows, 7}));
    const std::vector<double> G = valuesOf(r.outputs[1]);
    for (size_t k = 0; k < 7; ++k) {
        const std::vector<double> xk(x.begin() + 286 * k, x.begin() + 286 * (k + 1));
        const std::vector<double> yk(y.begin() + 286 * k, y.begin() + 286 * (k + 1));
        // A piece of 286 bins has no lag above 285.
        const std::vector<LagSums> want = definition(xk, yk, 8, 285);
        // Strictly fewer rows than the table, which makes sure that the NaN branch below is
        // reached for each piece.
        ASSERT_LT(want.size(), rows);
        for (size_t i = 0; i < rows; ++i) {
            const double got = G[k * rows + i];
            if (i >= want.size()) {
                EXPECT_TRUE(std::isnan(got)) << "piece " << k << " row " << i;
                continue;
            }
            const LagSums &w = want[i];
            // The same G as in expectTable with the divisions gathered: two of the three factors
            // of pairs cancel, which leaves one in the numerator.
            EXPECT_NEAR(got, w.products * w.pairs / (w.early * w.late) - 1.0, 1e-12) << "piece " << k;
        }
    }
}

TEST_F(Gateway, BadCallsFailWithTheirIdentifiersAndLeaveNothing) {
    // What a call is given and the identifier it must fail with. The number of outputs is part of
    // the case, because some errors arise from it alone.
    struct Case {
        const char *what, *id;
        int nlhs;
        std::vector<mxArray *> inputs;
    };
    const std::vector<double> counts = {1, 0, 2, 0, 0, 3};
    mxArray *complex = emu::makeArray(mxDOUBLE_CLASS, {6, 1}, true);
    mxArray *sparse = doubles(counts);
    // The array keeps its valid values and shape, so being sparse is the one reason to refuse it.
    emu::markSparse(sparse);
    // These make a new array at each use, so no two cases share an input.
    auto eight = [] { return emu::makeDouble(8); };
    auto one = [] { return emu::makeDouble(1); };
    // Each case departs from a valid call in one respect, so the identifier shows which check
    // answered. "pieces untold" asks for the second output without the sixth input that says how
    // many pieces there are.
    const std::vector<Case> cases = {
        {"three outputs", "velquor:mtcorrelate:outputs", 3, {doubles(counts), none(), eight(), one()}},
        {"three inputs", "velquor:mtcorrelate:inputs", 1, {doubles(counts), none(), eight()}},
        {"single counts", "velquor:mtcorrelate:data", 1, {emu::makeSingles({1, 2}, {2, 1}), none(), eight(), one()}},
        {"complex counts", "velquor:mtcorrelate:data", 1, {complex, none(), eight(), one()}},
        {"sparse counts", "velquor:mtcorrelate:data", 1, {sparse, none(), eight(), one()}},
        {"a matrix", "velquor:mtcorrelate:data", 1, {doubles(counts, {3, 2}), none(), eight(), one()}},
        {"4 lags per octave", "velquor:mtcorrelate:octave", 1, {doubles(counts), none(), emu::makeDouble(4), one()}},
        {"lag 0", "velquor:mtcorrelate:maxlag", 1, {doubles(counts), none(), eight(), emu::makeDouble(0)}},
        {"lag 1.5", "velquor:mtcorrelate:maxlag", 1, {doubles(counts), none(), eight(), emu::makeDouble(1.5)}},
        {"half a piece", "velquor:mtcorrelate:pieces", 2,
         {doubles(counts), none(), eight(), one(), none(), emu::makeDouble(0.5)}},
        {"pieces untold", "velquor:mtcorrelate:pieces", 2, {doubles(counts), none(), eight(), one()}},
        {"bins -1", "velquor:mtcorrelate:bins", 1, {doubles({0}), none(), eight(), one(), emu::makeDouble(-1)}},
        {"unsorted bins", "velquor:mtcorrelate:data", 1, {doubles({3, 1}), none(), eight(), one(), emu::makeDouble(5)}},
        {"a bin beyond", "velquor:mtcorrelate:data", 1, {doubles({1, 5}), none(), eight(), one(), emu::makeDouble(5)}},
        {"lengths differ", "velquor:mtcorrelate:data", 1, {doubles(counts), doubles({1, 2}), eight(), one()}},
        {"a negative count", "velquor:mtcorrelate:data", 1, {doubles({1, -1, 2}), none(), eight(), one()}},
        {"NaN in a dense trace", "velquor:mtcorrelate:data", 1,
         {doubles(std::vector<double>(200, 1.0)), doubles([] {
              std::vector<double> v(200, 2.0);
              v[150] = std::nan("");
              return v;
          }()), eight(), one()}},
    };
    for (const Case &c : cases) {
        const emu::CallResult r = call(c.nlhs, c.inputs);
        EXPECT_TRUE(r.failed) << c.what;
        EXPECT_EQ(r.errorId, c.id) << c.what << ": " << r.error;
        // The inputs of the later cases already exist at this point, so an expected count of 0
        // covers what the call itself made and not the arrays of the test.
        EXPECT_EQ(emu::hostArrayCount(), 0u) << c.what;
    }
}

TEST_F(Gateway, HostOutOfMemoryAtTheSecondOutputLeavesNothing) {
    std::mt19937 g(4);
    const std::vector<double> x = trace(500, 0.5, g);
    // The first creation succeeds and the second fails, so one output already exists when the
    // error strikes. It must be gone afterwards, and the host's own message must come through
    // unchanged.
    emu::failOperation("mxCreateDoubleMatrix_730", 2, "Out of memory.");
    const emu::CallResult r =
        call(2, {doubles(x), none(), emu::makeDouble(8), emu::makeDouble(50), none(), emu::makeDouble(3)});
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.error, "Out of memory.");
    EXPECT_EQ(emu::hostArrayCount(), 0u);
}

// ---- velquor_correlate's call: options in a cell -------------------------

// A cell of the test's arrays: velquor_correlate's options as given.
mxArray *options(const std::vector<mxArray *> &pairs) {
    // Names and values alternate in one row of cells. An empty list gives a 1-by-0 cell, which is
    // how the case without 'BinTime' is made.
    mxArray *c = emu::makeCell({1, pairs.size()});
    for (size_t i = 0; i < pairs.size(); ++i) emu::setCell(c, i, pairs[i]);
    return c;
}

TEST_F(Gateway, OptionsGiveTauGAndTheErrorsOfThePieces) {
    // Against the sums' table of the same trace: tau in seconds, G, and
    // the standard error of the 7 pieces' G (which the call also returns);
    // names in any case, a repeated name's last value, other classes.
    std::mt19937 g(5);
    const std::vector<double> x = trace(2003, 0.3, g);
    // The reference call counts in bins: lag 40 here is the 'MaxLag' of 20 seconds at a 'BinTime'
    // of 0.5 below. Were the first 'MaxLag' of 3 used, the limit would be 6 bins and the number of
    // rows would differ.
    const emu::CallResult sums =
        ok(2, {doubles(x), none(), emu::makeDouble(8), emu::makeDouble(40), none(), emu::makeDouble(7)});
    const std::vector<double> R = valuesOf(sums.outputs[0]), Gp = valuesOf(sums.outputs[1]);
    const size_t rows = emu::dimensions(sums.outputs[0])[0];
    const emu::CallResult r =
        ok(4, {doubles(x), none(),
               options({emu::makeString("binTIME"), emu::makeDouble(0.5), emu::makeString("MaxLag"),
                        emu::makeDouble(3), emu::makeString("maxlag"), emu::makeSingle(20.0f),
                        emu::makeString("Segments"), emu::makeDouble(7)})});
    ASSERT_EQ(emu::dimensions(r.outputs[0]), (std::vector<size_t>{rows, 1}));
    ASSERT_EQ(emu::dimensions(r.outputs[3]), (std::vector<size_t>{rows, 7}));
    const std::vector<double> tau = valuesOf(r.outputs[0]), G = valuesOf(r.outputs[1]),
                              se = valuesOf(r.outputs[2]);
    // Plain equality works because no entry is NaN: each piece has 286 bins, far more than the
    // largest lag of 40. NaN never equals itself.
    EXPECT_EQ(valuesOf(r.outputs[3]), Gp);
    for (size_t i = 0; i < rows; ++i) {
        EXPECT_EQ(tau[i], R[i] * 0.5);
        EXPECT_EQ(G[i], R[i + 5 * rows]);
        // The standard error of the mean over the pieces that have a value: the squared deviations
        // over held - 1, then over held, then the root. Values 1 and 3 give mean 2, squares 2 and
        // an error of 1.
        double mean = 0, squares = 0;
        int held = 0;
        for (size_t k = 0; k < 7; ++k) {
            if (std::isnan(Gp[i + k * rows])) continue;
            mean += Gp[i + k * rows];
            ++held;
        }
        mean /= held;
        for (size_t k = 0; k < 7; ++k)
            if (!std::isnan(Gp[i + k * rows])) squares += std::pow(Gp[i + k * rows] - mean, 2);
        // One piece alone has no spread to estimate an error from, so the result must be NaN and
        // not 0.
        if (held < 2) {
            EXPECT_TRUE(std::isnan(se[i])) << "row " << i;
        } else {
            EXPECT_NEAR(se[i], std::sqrt(squares / (held - 1) / held), 1e-15) << "row " << i;
        }
    }
}

TEST_F(Gateway, PhotonTimesGiveTheCorrelationOfTheirBins) {
    // A photon at t lies in the bin (k-1) dt < t <= k dt, one on an edge in
    // the earlier bin; the trace ends with the last photon's bin, or with
    // 'Duration'.
    const double dt = 0.25;
    const std::vector<double> t = {0.0, 0.1, 0.25, 0.3, 1.0, 1.0, 4.9, 10.25, 10.3};
    std::vector<double> bins;
    // Bins from 0 by the rule above: 0.25 lies on an edge and gives 0, 0.3 gives 1, 1.0 gives 3
    // and 10.3 gives 41. A photon at time 0 would come out as -1, which max lifts to 0.
    for (double v : t) bins.push_back(std::max(std::ceil(v / dt) - 1, 0.0));
    for (double duration : {0.0, 12.5}) {
        std::vector<mxArray *> o = {emu::makeString("Timestamps"), emu::makeDouble(1), emu::makeString("BinTime"),
                                    emu::makeDouble(dt), emu::makeString("MaxLag"), emu::makeDouble(100)};
        if (duration > 0) {
            o.push_back(emu::makeString("Duration"));
            o.push_back(emu::makeDouble(duration));
        }
        // With a duration of 12.5 there are 50 bins, without one 42, the last photon being in bin
        // 41.
        const double M = duration > 0 ? duration / dt : bins.back() + 1;
        // The reference call takes the bins worked out here and asks for lags up to M - 1, the
        // largest that can occur. The 100 seconds asked for in the other call are 400 bins, so the
        // length of the trace limits both alike.
        const emu::CallResult want =
            ok(1, {doubles(bins), none(), emu::makeDouble(8), emu::makeDouble(M - 1), emu::makeDouble(M)});
        const emu::CallResult got = ok(2, {doubles(t), none(), options(o)});
        const std::vector<double> R = valuesOf(want.outputs[0]), G = valuesOf(got.outputs[1]);
        const size_t rows = emu::dimensions(want.outputs[0])[0];
        ASSERT_EQ(G.size(), rows);
        for (size_t i = 0; i < rows; ++i) {
            const double w = R[i + 5 * rows];
            // With so few photons a lag may have an empty early or late part, where G is 0 / 0.
            // NaN must then appear in both results, which == alone would not accept.
            EXPECT_TRUE(G[i] == w || (std::isnan(G[i]) && std::isnan(w))) << duration << " row " << i;
        }
    }
}

TEST_F(Gateway, BadOptionsFailInVelquorCorrelatesWordsAndLeaveNothing) {
    // Besides the identifier a case holds a piece of the message, since several faults share one
    // identifier: four of them end in "options" or in "x" and differ by their text.
    struct Case {
        const char *what, *id, *text;
        std::vector<mxArray *> inputs;
    };
    const std::vector<double> counts = {1, 0, 2, 0, 0, 3};
    auto cell = [](std::vector<mxArray *> pairs) { return options(pairs); };
    auto name = [](const char *n) { return emu::makeString(n); };
    auto num = [](double v) { return emu::makeDouble(v); };
    // The last part of an identifier names the option or argument at fault, so the negative time
    // in the second input is expected under y although it is a photon time. An odd number of cells
    // makes a name without a value.
    const std::vector<Case> cases = {
        {"no BinTime", "velquor:velquor_correlate:BinTime", "'BinTime' is required", {doubles(counts), none(), cell({})}},
        {"an unknown name", "velquor:velquor_correlate:options", "'Bogus' is not a valid parameter",
         {doubles(counts), none(), cell({name("BinTime"), num(1), name("Bogus"), num(1)})}},
        {"a name without value", "velquor:velquor_correlate:options", "has no value",
         {doubles(counts), none(), cell({name("BinTime")})}},
        {"a number for a name", "velquor:velquor_correlate:options", "must be text",
         {doubles(counts), none(), cell({num(8), num(1)})}},
        {"BinTime 0", "velquor:velquor_correlate:BinTime", "must be positive",
         {doubles(counts), none(), cell({name("BinTime"), num(0)})}},
        {"4 lags per octave", "velquor:velquor_correlate:LagsPerOctave", "must be 8 or 16",
         {doubles(counts), none(), cell({name("BinTime"), num(1), name("LagsPerOctave"), num(4)})}},
        {"half a piece", "velquor:velquor_correlate:Segments", "Segments must be",
         {doubles(counts), none(), cell({name("BinTime"), num(1), name("Segments"), num(2.5)})}},
        {"MaxLag NaN", "velquor:velquor_correlate:MaxLag", "must be positive",
         {doubles(counts), none(), cell({name("BinTime"), num(1), name("MaxLag"), num(std::nan(""))})}},
        {"text counts", "velquor:velquor_correlate:x", "must be numeric or logical",
         {name("counts"), none(), cell({name("BinTime"), num(1)})}},
        {"a matrix", "velquor:velquor_correlate:x", "must be a vector",
         {doubles(counts, {3, 2}), none(), cell({name("BinTime"), num(1)})}},
        {"lengths differ", "velquor:velquor_correlate:y", "same length",
         {doubles(counts), doubles({1, 2}), cell({name("BinTime"), num(1)})}},
        {"one bin", "velquor:velquor_correlate:x", "at least two bins", {doubles({1}), none(), cell({name("BinTime"), num(1)})}},
        {"a negative count", "velquor:velquor_correlate:x", "finite nonnegative counts",
         {doubles({1, -1, 2}), none(), cell({name("BinTime"), num(1)})}},
        {"unsorted times", "velquor:velquor_correlate:Timestamps", "must be sorted",
         {doubles({3, 1}), none(), cell({name("BinTime"), num(1), name("Timestamps"), num(1)})}},
        {"a negative time", "velquor:velquor_correlate:y", "must be nonnegative",
         {doubles({1, 2}), doubles({-1, 2}), cell({name("BinTime"), num(1), name("Timestamps"), num(1)})}},
        {"photons beyond Duration", "velquor:velquor_correlate:Duration", "beyond 'Duration'",
         {doubles({1, 30}), none(),
          cell({name("BinTime"), num(1), name("Timestamps"), num(1), name("Duration"), num(10)})}},
    };
    for (const Case &c : cases) {
        const emu::CallResult r = call(2, c.inputs);
        EXPECT_TRUE(r.failed) << c.what;
        EXPECT_EQ(r.errorId, c.id) << c.what << ": " << r.error;
        // The text may stand anywhere in the message, while the next check wants the function's
        // name at its very beginning: rfind from position 0 can match nowhere else.
        EXPECT_NE(r.error.find(c.text), std::string::npos) << c.what << ": " << r.error;
        EXPECT_EQ(r.error.rfind("velquor_correlate: ", 0), 0u) << c.what << ": " << r.error;
        EXPECT_EQ(emu::hostArrayCount(), 0u) << c.what;
    }
}

}  // namespace
