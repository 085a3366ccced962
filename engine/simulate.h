// The engine's physics: molecules walking in the closed cylinder (axis z,
// centre at the origin, radius R, length H, re-entry uniform over the
// surface) and emitting photons as Poisson processes of rate B W(position),
// the rate constant over each step; molecules with states switch among
// them at exact times within a step; background as a molecule that does
// not move. docs/engine.md is the reference.
#ifndef ENGINE_SIMULATE_H
#define ENGINE_SIMULATE_H

#include <stdint.h>

#include <atomic>
#include <vector>

#include "lanes.h"
#include "random.h"

namespace engine {

enum ProfileKind { kGaussian3d = 1, kGaussian2d = 2, kGrid = 3, kUniform = 4 };

// W(x, y, z). The Gaussians: exp(-(a (x^2 + y^2) + c z^2)), a = 2/w0^2,
// c = 2/z0^2 (0 for gaussian2d). The grid: values at n[0] x n[1] x n[2]
// points evenly over [-R, R] x [-R, R] x [-H/2, H/2] (first index fastest),
// read by trilinear interpolation. Uniform: W = 1 in the whole cylinder.
struct Profile {
    int kind = kGaussian3d;
    double a = 0, c = 0;
    const double *grid = nullptr;
    int64_t n[3] = {0, 0, 0};
};

// What every molecule of a call shares.
struct Experiment {
    uint32_t seed = 0;
    double radius = 1, length = 1, step = 1;
    int64_t binSteps = 1;
    int channels = 1;
    Profile profile;
    bool times = false;   // keep each photon, not only the counts
    bool events = false;  // keep each change of state
};

// A species' states: a Markov chain whose rates out of state i to j are
// K(i,j) + W Kx(i,j), W the step's excitation (constant over the step, as
// the photons' rate is). Rates and brightness are per step (times dt),
// matrices row-major (from i, to j), at most kMaxStates states.
constexpr int kMaxStates = 64;
struct StateGraph {
    int n = 0;
    std::vector<double> k, kx;          // n x n, per step
    std::vector<double> exitK, exitKx;  // their row sums
    std::vector<double> inverseExitK;   // 1/exitK (0 where exitK is)
    std::vector<double> rate;           // expected photons per step at W = 1
    std::vector<double> efficiency;     // the acceptor's share
    std::vector<double> sigma;          // sqrt(2 D dt) of the state
    std::vector<double> start;          // cumulative start probabilities
    std::vector<int> only;              // the one state each leads to (-1: several, or none)
    bool oneSigma = true;               // all states diffuse alike
};

// One molecule: index (0: the background), the walk's sigma =
// sqrt(2 D dt) (0 and walks = false: it stays put and W = 1), expected
// photons per step at W = 1 (B dt), and the acceptor's share E.
struct Molecule {
    uint32_t index = 0;
    double sigma = 0;
    double rate = 0;
    double efficiency = 0;
    bool walks = true;
    bool open = false;  // in the open volume: a step out and it is gone
    const StateGraph *graph = nullptr;  // its states; none: one state
};

// A molecule's state between steps: its position, the part of the current
// photon's exponential threshold not yet used up by the running integral
// of its rate, and with states the current one (0-based) and the part of
// its exponential threshold that the integral of its exit rate has not
// used up.
struct MoleculeState {
    double x = 0, y = 0, z = 0;
    double threshold = 1;
    int state = 0;
    double stateThreshold = 1;
};

// One photon. Future fields (a nanotime) go here.
struct Photon {
    double time;        // s, in (j dt, (j+1) dt] for a photon of step j
    uint32_t molecule;  // Molecule::index
    uint32_t channel;   // 0 donor, 1 acceptor
    uint32_t state;     // the emitting state, 1-based; 0 for the background
};

// A change of state: from 0 is a molecule that starts or enters with the
// state `to` (1-based, as from).
struct Event {
    double time;  // s
    uint32_t molecule;
    uint32_t from, to;
    int64_t step;  // the step it happened in (orders the ties of rounding)
};

// Where a worker's photons go: counts of bins firstBin .. firstBin+bins-1
// (channel-major, as the host's bins x channels array), and each photon
// when the experiment keeps times. With `shared` set the counts go there
// instead, to cells the workers of a call add to together: counts are
// whole numbers, so the order of the adds leaves them the same.
struct Tally {
    int64_t firstBin = 0, bins = 0;
    std::vector<double> counts;
    std::atomic<uint64_t> *shared = nullptr;
    std::vector<Photon> photons;
    std::vector<Event> events;
};

// The state at the start of the run, from the molecule's kStart stream:
// uniform in the cylinder, a fresh threshold, and with states one drawn
// from the start distribution with its fresh threshold.
MoleculeState startState(const Experiment &ex, const Molecule &m);

// Steps fromStep .. toStep-1 of one molecule, from state s (updated) into
// tally t. A molecule's streams start afresh in each block, so a run cut
// into calls gives the same photons when the calls start at block edges or
// where the molecule starts. arrives: the molecule entered during step
// fromStep and s is where it was at that step's end (it does not walk in
// that step). Returns -1, or in an open experiment the step at whose end
// an open molecule was outside, and so gone (no photons from that step on).
int64_t simulateMolecule(const Experiment &ex, const Molecule &m, MoleculeState &s, int64_t fromStep,
                         int64_t toStep, Tally &t, bool arrives = false);

// W at a point of the cylinder.
double profileAt(const Profile &p, double radius, double length, double x, double y, double z);

// Photons ordered as the result lists them: by channel, time, molecule.
bool photonBefore(const Photon &a, const Photon &b);

// Events ordered by time, molecule and step (a stable sort keeps each
// molecule's own order within a step).
bool eventBefore(const Event &a, const Event &b);

}  // namespace engine

#endif
