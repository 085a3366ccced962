// Distributions of poisdraw's counts with the emulation's seeded generators.
#include <math.h>

#include "emulation.h"

namespace {

// Sends a column of n equal rates through the gateway in one call, so the n results form one
// sample whose bins, mean and variance the tests compare with theory.
class PoisdrawStatistics : public DeliverableTest {
protected:
    PoisdrawStatistics() : DeliverableTest(POISDRAW_MEX) {}
    std::vector<float> draws(float lambda, size_t n) {
        const emu::CallResult r = ok(1, {emu::makeSingles(std::vector<float>(n, lambda), {n, 1})});
        return emu::singles(r.outputs[0]);
    }
};

TEST_F(PoisdrawStatistics, CountingMethodFollowsThePoissonProbabilities) {
    const size_t n = 200000;
    // All rates stay below 36, where the sampler switches from counting to the normal
    // approximation.
    for (float lambda : {0.5f, 3.0f, 12.0f, 35.9f}) {
        std::vector<double> observed(200, 0);
        for (float k : draws(lambda, n)) {
            ASSERT_EQ(k, floorf(k));
            ASSERT_GE(k, 0);
            // Counts of 199 and above share the last bin, which the comparison loop leaves out.
            observed[std::min<size_t>(199, static_cast<size_t>(k))]++;
        }
        // Every bin with an expected count of at least 20 within 6 sigma.
        double p = exp(-static_cast<double>(lambda));
        for (size_t k = 0; k < 199; ++k) {
            const double expected = n * p;
            if (expected >= 20) {
                EXPECT_NEAR(observed[k], expected, 6 * sqrt(expected)) << "lambda " << lambda << ", k " << k;
            }
            // Steps from P(k) to P(k+1) without factorials: for lambda 3, 0.0498 becomes 0.1494.
            p *= lambda / (k + 1.0);
        }
    }
}

TEST_F(PoisdrawStatistics, NormalApproximationIsTruncated) {
    // Truncation toward zero lowers the mean by one half; the variance stays.
    const size_t n = 200000;
    for (float lambda : {100.0f, 1000.0f}) {
        double sum = 0, sum2 = 0;
        const std::vector<float> v = draws(lambda, n);
        for (float k : v) {
            ASSERT_EQ(k, floorf(k));
            sum += k;
        }
        const double mean = sum / n;
        for (float k : v) sum2 += (k - mean) * (k - mean);
        const double var = sum2 / (n - 1);
        // Six standard errors are 0.13 at rate 100 and 0.42 at 1000, both under the half that
        // truncation removes, so an unshifted mean would fail.
        EXPECT_NEAR(mean, lambda - 0.5, 6 * sqrt(lambda / n)) << lambda;
        EXPECT_NEAR(var, lambda, 6 * lambda * sqrt(2.0 / n)) << lambda;
    }
}

}  // namespace
