// The lasers and the detectors: a pass over the photons of a whole run,
// after the molecules are simulated. It sorts each molecule's photons by
// the laser that excited them and the dye that emitted them, times them
// after their pulse (the nanotime), sends them to the channels (leakage,
// efficiency), adds dark counts, and runs each channel's counts through
// its detector (dead time, afterpulsing, timing jitter). docs/engine.md
// and docs/alex-lifetime.md are the reference.
//
// Its draws are keyed (seed, channel) on a stream of their own, with the
// block field naming what is drawn: they depend on the run's photons in
// their order (channel, time, molecule) and not on the threads.
#ifndef ENGINE_DETECT_H
#define ENGINE_DETECT_H

#include <stdint.h>

#include <vector>

#include "random.h"
#include "simulate.h"

namespace engine {

constexpr Stream kDetect = static_cast<Stream>(4);
enum DetectBlock : uint32_t { kSorting = 0, kDark = 1, kDetector = 2, kJitter = 3 };

// Who emitted a photon, and under which laser.
enum Origin { kDonorEmits = 0, kByTransfer = 1, kDirect = 2, kAcceptorLaser = 3 };

// The instrument response to one pulse: a Gaussian (mean, width) or a
// table of times and cumulative weights, each point the start of a bin
// that reaches the next point (the last as wide as the one before).
struct Irf {
    bool table = false;
    double mean = 0, width = 0;
    std::vector<double> time, cumulative;
};

struct Lasers {
    bool typed = false;   // molecules' photons are sorted by the lasers' rates
    bool pulsed = false;
    int alternation = 0;  // 0 none, 1 us-ALEX, 2 PIE
    double period = 0;    // the laser period T
    double delay = 0;     // PIE: the acceptor's pulse after the donor's
    double alexPeriod = 0, donorOn = 0;  // us-ALEX: the period, the donor laser's share
    Irf irf;
};

// A molecule's rates at W = 1 (counts/s) under each laser: the donor
// laser excites the donor (donor, of which the share efficiency goes on by
// transfer) and the acceptor directly (direct); the acceptor laser the
// acceptor (acceptor). rate: the rate it was simulated with, at least
// that of the lasers on at any time; the surplus is thinned away.
struct LaserRates {
    double donor = 0, efficiency = 0, acceptor = 0, direct = 0, rate = 0;
    double tauD = 0, tauA = 0;
};

struct Detector {
    double efficiency = 1, deadTime = 0, afterpulsing = 0, darkRate = 0, jitter = 0;
};

struct Detection {
    uint32_t seed = 0;
    double duration = 0;
    int channels = 1;
    double leakage = 0;  // alpha: donor counts in the acceptor channel per donor-channel count
    std::vector<Detector> detectors;
    bool afterpulseTable = false;
    double afterpulseMean = 1e-6;
    std::vector<double> afterpulseDelay, afterpulseCumulative;
};

// One count of a channel. molecule 0: background, dark count or afterpulse.
struct Count {
    double time;
    double nanotime;  // s after the donor's pulse, in [0, T); 0 without pulses
    uint32_t molecule;
    uint32_t channel;
    uint64_t source;  // 1 + the index of its photon in the input; 0 for a dark count or afterpulse
};

// A photon's delay after its pulse, before any wrap: the IRF's delay plus
// the dye's decay (kDonorEmits: tauDA; kByTransfer: tauDA then tauA, whose
// sum has the density (e^(-t/tauA) - e^(-t/tauDA))/(tauA - tauDA);
// kDirect, kAcceptorLaser: tauA).
double pulseDelay(const Irf &irf, Origin origin, double tauDA, double tauA, EventStream &draws);

// t mod T in [0, T).
double wrapped(double t, double period);

// The counts of a run from its photons (sorted by channel, time,
// molecule), emitters[p.state - 1] the emitter of photon p, its molecule
// in its emitting state (read only when lasers.typed; else a molecule's
// photon keeps the dye of its channel).
// Counts come out sorted by channel, time, molecule.
void detect(const Lasers &lasers, const Detection &d, const std::vector<LaserRates> &emitters,
            const std::vector<Photon> &photons, std::vector<Count> &counts);

}  // namespace engine

#endif
