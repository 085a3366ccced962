// Distributions with the emulation's seeded generators: bounds are several
// standard deviations wide, and the seeds are fixed.
#include <math.h>

#include "emulation.h"

namespace {

class DyewalkStatistics : public DeliverableTest {
protected:
    DyewalkStatistics() : DeliverableTest(DYEWALK_MEX) {}
    std::vector<float> walk(double d, double r, double h, double n) {
        const emu::CallResult res = ok(1, {emu::makeDouble(d), emu::makeDouble(r), emu::makeDouble(h),
                                           emu::makeDouble(n), emu::makeDouble(1.0)});
        return emu::singles(res.outputs[0]);
    }
};

// Counts in equal bins must each lie within 6 sigma of the expected count.
void expectUniformBins(const std::vector<int> &bins, int total, const char *what) {
    const double expected = static_cast<double>(total) / bins.size();
    const double sigma = sqrt(expected * (1 - 1.0 / bins.size()));
    for (size_t i = 0; i < bins.size(); ++i)
        EXPECT_NEAR(bins[i], expected, 6 * sigma) << what << " bin " << i;
}

bool insideWithMargin(const float *p, float r, float h) {
    const long double x = p[0], y = p[1], z = p[2];
    return x * x + y * y <= 1.00000095367431640625L * r * r && fabsl(z) <= h / 2;
}

TEST_F(DyewalkStatistics, RandomStartPointsFillTheVolumeUniformly) {
    // A negligible step: the first column is the start point.
    const int calls = 20000;
    std::vector<int> radial(10), axial(10), angular(8);
    for (int i = 0; i < calls; ++i) {
        const std::vector<float> p = walk(1e-60, 2, 3, 1);
        ASSERT_TRUE(insideWithMargin(p.data(), 2, 3));
        const double r2 = (p[0] * p[0] + p[1] * p[1]) / 4.0;
        radial[std::min(9, static_cast<int>(r2 * 10))]++;
        axial[std::min(9, static_cast<int>((p[2] / 3.0 + 0.5) * 10))]++;
        angular[std::min(7, static_cast<int>((atan2(p[1], p[0]) + M_PI) / (2 * M_PI) * 8))]++;
    }
    expectUniformBins(radial, calls, "r^2");
    expectUniformBins(axial, calls, "z");
    expectUniformBins(angular, calls, "phi");
}

TEST_F(DyewalkStatistics, EntriesSpreadOverTheSurfaceByArea) {
    // R = 1, H = 2 and sigma = 100: every step leaves, so every column is an
    // entry point. Shares: wall 2/3, each cap 1/6.
    const int n = 30000;
    const std::vector<float> p = walk(5000, 1, 2, n);
    int wall = 0, top = 0, bottom = 0;
    std::vector<int> wallHeight(10), capArea(10);
    for (int k = 0; k < n; ++k) {
        const float *c = &p[3 * k];
        ASSERT_TRUE(insideWithMargin(c, 1, 2));
        if (c[2] == 1.0f || c[2] == -1.0f) {
            (c[2] > 0 ? top : bottom)++;
            capArea[std::min(9, static_cast<int>((c[0] * c[0] + c[1] * c[1]) * 10))]++;
        } else {
            wall++;
            EXPECT_NEAR(c[0] * c[0] + c[1] * c[1], 1.0, 1e-6);
            wallHeight[std::min(9, static_cast<int>((c[2] + 1) / 2 * 10))]++;
        }
    }
    const double sd = sqrt(n * (2.0 / 3) * (1.0 / 3));
    EXPECT_NEAR(wall, n * 2.0 / 3, 6 * sd);
    const double sdCap = sqrt(n * (1.0 / 6) * (5.0 / 6));
    EXPECT_NEAR(top, n / 6.0, 6 * sdCap);
    EXPECT_NEAR(bottom, n / 6.0, 6 * sdCap);
    expectUniformBins(wallHeight, wall, "wall height");
    expectUniformBins(capArea, top + bottom, "cap rho^2");
}

TEST_F(DyewalkStatistics, EveryStoredPositionIsInside) {
    const int n = 400000;
    const std::vector<float> p = walk(0.005, 1, 2, n);  // sigma = 0.1
    int onSurface = 0;
    for (int k = 0; k < n; ++k) {
        const float *c = &p[3 * k];
        ASSERT_TRUE(insideWithMargin(c, 1, 2)) << "column " << k;
        onSurface += fabsf(c[2]) == 1.0f;
    }
    EXPECT_GT(onSurface, 100);  // the walk did meet the caps
}

}  // namespace
