// The open volume's inflow (engine/inflow.h) against brute force: its mean
// against a Monte Carlo of the integral, its entry points against the exit
// probability sampled directly, and a whole open volume (start, steps,
// removal, inflow) against a uniform density and a Poisson count.
#include <math.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "inflow.h"

namespace {

const double kPi = 3.14159265358979323846;

struct Uniform01 {
    std::mt19937_64 *g;
    double operator()() { return ((*g)() >> 11) * 0x1p-53 + 0x1p-54; }  // in (0, 1)
};

struct Cylinder {
    double R, H;
    bool inside(double x, double y, double z) const { return x * x + y * y < R * R && fabs(z) < H / 2; }
    double volume() const { return kPi * R * R * H; }
    // Bins of equal volume: in r^2 (radial) and in z (axial); -1 outside.
    int radialBin(const double *p, int bins) const {
        const int b = static_cast<int>((p[0] * p[0] + p[1] * p[1]) / (R * R) * bins);
        return b >= 0 && b < bins ? b : -1;
    }
    int axialBin(const double *p, int bins) const {
        const int b = static_cast<int>((p[2] / H + 0.5) * bins);
        return b >= 0 && b < bins ? b : -1;
    }
};

// A point uniform in the cylinder, drawn here and not by the code under test.
void uniformIn(const Cylinder &c, std::mt19937_64 &g, double *p) {
    std::uniform_real_distribution<double> u(-1, 1);
    do {
        p[0] = c.R * u(g);
        p[1] = c.R * u(g);
    } while (p[0] * p[0] + p[1] * p[1] >= c.R * c.R);
    p[2] = 0.5 * c.H * u(g);
}

struct Case {
    double R, H, sigma;
};

TEST(Inflow, PlannedMeanIsTheIntegralOfTheExitProbability) {
    // Thin and thick walks, a cylinder shorter than a step, a step wider
    // than the cylinder (the uniform method's range) and the bench's
    // geometry. A flat-wall formula misses the rims by about 2 R sigma^2
    // and the side's curvature by sigma^2 / 8 R^2 of it: 5 % at sigma 0.3.
    const Case cases[] = {{1, 2, 0.05}, {1, 2, 0.3}, {1, 4.5, 0.0566}, {0.5, 0.2, 0.3}, {1, 2, 3}};
    std::mt19937_64 g(11);
    std::normal_distribution<double> normal;
    for (const Case &k : cases) {
        const Cylinder cyl{k.R, k.H};
        const double density = 7.5;
        const long n = 4000000;
        long out = 0;
        for (long i = 0; i < n; ++i) {
            double p[3];
            uniformIn(cyl, g, p);
            out += !cyl.inside(p[0] + k.sigma * normal(g), p[1] + k.sigma * normal(g), p[2] + k.sigma * normal(g));
        }
        const double f = static_cast<double>(out) / n;
        const double expected = density * cyl.volume() * f;
        const double se = density * cyl.volume() * sqrt(f * (1 - f) / n);
        const InflowPlan plan = planInflow(k.R, k.H, k.sigma, density);
        EXPECT_NEAR(inflowPerStep(plan), expected, 6 * se) << "R " << k.R << " H " << k.H << " sigma " << k.sigma;
        EXPECT_DOUBLE_EQ(startMean(plan), density * cyl.volume());
    }
    EXPECT_EQ(inflowPerStep(planInflow(1, 2, 0, 7.5)), 0);
}

TEST(Inflow, EntryPointsFollowTheExitProbabilityWithEitherMethod) {
    // The entering density is proportional to P(x + sigma Z outside): bin
    // by bin against uniform points kept when their step leaves. Both
    // drawing methods on each plan (the plan chooses one by cost only).
    const Case cases[] = {{1, 2, 0.3}, {1, 0.8, 1.5}};
    const int bins = 20;
    std::mt19937_64 g(12);
    Uniform01 next{&g};
    std::normal_distribution<double> normal;
    for (const Case &k : cases) {
        const Cylinder cyl{k.R, k.H};
        // The reference: the first M uniform points whose step leaves.
        const long M = 2000000;
        std::vector<double> refR(bins), refZ(bins);
        for (long kept = 0; kept < M;) {
            double p[3];
            uniformIn(cyl, g, p);
            if (!cyl.inside(p[0] + k.sigma * normal(g), p[1] + k.sigma * normal(g), p[2] + k.sigma * normal(g))) {
                refR[cyl.radialBin(p, bins)]++;
                refZ[cyl.axialBin(p, bins)]++;
                ++kept;
            }
        }
        for (bool thin : {false, true}) {
            InflowPlan plan = planInflow(k.R, k.H, k.sigma, 1);
            plan.thinUniform = thin;
            const long n = 1000000;
            std::vector<double> hr(bins), hz(bins);
            for (long i = 0; i < n; ++i) {
                double p[3];
                entryPoint(plan, next, p);
                ASSERT_TRUE(cyl.inside(p[0], p[1], p[2])) << p[0] << " " << p[1] << " " << p[2];
                hr[cyl.radialBin(p, bins)]++;
                hz[cyl.axialBin(p, bins)]++;
            }
            for (int b = 0; b < bins; ++b) {
                for (auto h : {std::make_pair(&hr, &refR), std::make_pair(&hz, &refZ)}) {
                    const double q = (*h.second)[b] / M, se = sqrt(q * (1 - q) * (1.0 / n + 1.0 / M));
                    EXPECT_NEAR((*h.first)[b] / n, q, 5.5 * se)
                        << (h.first == &hr ? "radial" : "axial") << " bin " << b << ", sigma " << k.sigma
                        << (thin ? ", uniform points thinned" : ", near the surface");
                }
            }
        }
    }
}

TEST(Inflow, OpenVolumeKeepsTheDensityUniformAndTheCountPoisson) {
    // Start, Gaussian steps, removal of what steps out, inflow: the infinite
    // system seen through the cylinder, so from the first step on the
    // density is c everywhere (equal-volume bins in r^2 and in z, the outer
    // ones within 0.03 R and 0.05 H of a wall) and the count is Poisson
    // with mean c V. Counts of successive steps are correlated: over 24
    // seeds the bins' spread was at most 1.3 times Poisson's and that of the
    // mean count at most 0.14 molecules; the bounds allow 8 Poisson sigmas
    // and 1.2 molecules. Entry points of flat walls (depths from the
    // Gaussian tail under each face, the mean exact) put the outer radial
    // bin 37 sigmas low; a flat-wall mean puts the count 10 % high.
    const Cylinder cyl{1, 2};
    const double sigma = 0.3, density = 30;
    const int steps = 60000, bins = 20;
    std::mt19937_64 g(13);
    Uniform01 next{&g};
    std::normal_distribution<double> normal;
    const InflowPlan plan = planInflow(cyl.R, cyl.H, sigma, density);
    ASSERT_FALSE(plan.thinUniform);
    std::poisson_distribution<int> start(startMean(plan)), inflow(inflowPerStep(plan));
    std::vector<double> mol;
    for (int i = start(g); i > 0; --i) {
        double p[3];
        uniformPoint(plan, next, p);
        mol.insert(mol.end(), p, p + 3);
    }
    std::vector<double> hr(bins), hz(bins);
    double sum = 0, sumSquares = 0;
    for (int step = 0; step < steps; ++step) {
        size_t kept = 0;
        for (size_t i = 0; i < mol.size(); i += 3) {
            const double x = mol[i] + sigma * normal(g), y = mol[i + 1] + sigma * normal(g),
                         z = mol[i + 2] + sigma * normal(g);
            if (cyl.inside(x, y, z)) {
                mol[kept++] = x;
                mol[kept++] = y;
                mol[kept++] = z;
            }
        }
        mol.resize(kept);
        for (int i = inflow(g); i > 0; --i) {
            double p[3];
            entryPoint(plan, next, p);
            mol.insert(mol.end(), p, p + 3);
        }
        const double count = mol.size() / 3;
        sum += count;
        sumSquares += count * count;
        for (size_t i = 0; i < mol.size(); i += 3) {
            hr[cyl.radialBin(&mol[i], bins)]++;
            hz[cyl.axialBin(&mol[i], bins)]++;
        }
    }
    const double expected = density * cyl.volume() / bins * steps;
    for (int b = 0; b < bins; ++b) {
        EXPECT_NEAR(hr[b], expected, 8 * sqrt(expected)) << "radial bin " << b;
        EXPECT_NEAR(hz[b], expected, 8 * sqrt(expected)) << "axial bin " << b;
    }
    const double mean = sum / steps, variance = sumSquares / steps - mean * mean;
    EXPECT_NEAR(mean, density * cyl.volume(), 1.2);
    EXPECT_NEAR(variance / mean, 1, 0.05);
}

}  // namespace
