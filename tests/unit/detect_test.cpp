// The engine's lasers and detectors on their own: the delay of a photon
// after its pulse against the moments of its law, and the detectors'
// dead time and dark counts on a Poisson input against theirs.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "detect.h"

namespace {

using namespace engine;

// Mean and variance of pulseDelay over n draws.
void moments(const Irf &irf, Origin origin, double tauDA, double tauA, int n, double *mean, double *var) {
    EventStream draws{Key{11, 2}, 0, kDetect};
    double s = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        const double t = pulseDelay(irf, origin, tauDA, tauA, draws);
        s += t;
        s2 += t * t;
    }
    *mean = s / n;
    *var = s2 / n - *mean * *mean;
}

// Each origin's delay: the IRF's mean and variance plus those of its
// exponentials (tauDA, tauDA + tauA, tauA); within 5 standard errors.
TEST(EngineDetect, DelayHasTheMomentsOfItsDecays) {
    Irf irf;
    irf.mean = 1e-9;
    irf.width = 0.2e-9;
    const double tauDA = 2e-9, tauA = 3e-9;
    const int n = 400000;
    struct Case {
        Origin origin;
        double mean, var;
    } cases[] = {{kDonorEmits, tauDA, tauDA * tauDA},
                 {kByTransfer, tauDA + tauA, tauDA * tauDA + tauA * tauA},
                 {kDirect, tauA, tauA * tauA},
                 {kAcceptorLaser, tauA, tauA * tauA}};
    for (const Case &c : cases) {
        double mean, var;
        moments(irf, c.origin, tauDA, tauA, n, &mean, &var);
        const double v = c.var + irf.width * irf.width;
        EXPECT_NEAR(mean, irf.mean + c.mean, 5 * sqrt(v / n)) << "origin " << c.origin;
        // The variance's error: sqrt((mu4 - v^2)/n), mu4 <= 9 v^2 for these laws.
        EXPECT_NEAR(var, v, 5 * sqrt(8 * v * v / n)) << "origin " << c.origin;
    }
    // A table: bins from each point to the next, weights 1:3, evenly
    // within: the mean of [0, 1) and [1, 2) ns weighted is 1.25 ns.
    Irf table;
    table.table = true;
    table.time = {0, 1e-9};
    table.cumulative = {0.25, 1};
    double mean, var;
    moments(table, kDonorEmits, 0, 0, n, &mean, &var);
    EXPECT_NEAR(mean, 1.25e-9, 5 * sqrt(var / n));
    EXPECT_NEAR(var, 0.25 * 0.75 * 1e-18 + 1e-18 / 12, 0.01e-18);
}

// A Poisson input of rate r through a detector of dead time tau: no two
// counts closer than tau, n/(1 + n tau) of them per second; dark counts
// at their rate; the same counts on every call.
TEST(EngineDetect, DeadTimeAndDarkCounts) {
    const double r = 1e6, tau = 200e-9, duration = 0.5;
    std::vector<Photon> photons;
    EventStream input{Key{5, 9}, 0, kEvents};
    for (double t = input.exponential() / r; t < duration; t += input.exponential() / r) {
        photons.push_back(Photon{t, 0, 0, 0});
    }
    Lasers lasers;
    Detection d;
    d.seed = 3;
    d.duration = duration;
    d.channels = 2;
    d.detectors.resize(2);
    d.detectors[0].deadTime = tau;
    d.detectors[1].darkRate = 2000;
    std::vector<Count> counts, again;
    detect(lasers, d, {}, photons, counts);
    detect(lasers, d, {}, photons, again);
    size_t first = 0, second = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        ASSERT_EQ(counts[i].time, again[i].time);
        if (counts[i].channel == 0) {
            ++first;
            if (i > 0 && counts[i - 1].channel == 0) {
                ASSERT_GE(counts[i].time - counts[i - 1].time, tau);
            }
        } else {
            ++second;
        }
    }
    ASSERT_EQ(counts.size(), again.size());
    const double want = r / (1 + r * tau) * duration;
    // A dead-time-limited count varies less than a Poisson one.
    EXPECT_NEAR(static_cast<double>(first), want, 5 * sqrt(want));
    EXPECT_NEAR(static_cast<double>(second), 1000, 5 * sqrt(1000.0));
}

}  // namespace
