// The engine's random numbers: Philox4x32-10 (Random123), a counter-based
// generator, so that any draw is a function of where it sits and not of
// what ran before.
//
// Keying: key = (seed, molecule); counter = (index low, index high, block,
// stream). Molecule 0 is the background. A block is kBlockSteps steps of
// the run; each block of each molecule starts its streams at index 0, so
// the draws of a block depend on (seed, molecule, block) alone and not on
// how the work is shared among threads, calls, workers or servers.
//   kWalk    the walk's normals: block-local step i uses normals 3i..3i+2,
//            a pair of them per counter index
//   kEvents  the photons: their thresholds and channels
//   kReentry the re-entries of molecules through the surface
//   kStart   the start of the run (block 0): position and first threshold
#ifndef ENGINE_RANDOM_H
#define ENGINE_RANDOM_H

#include <math.h>
#include <stdint.h>

#include <Random123/philox.h>

#include "maths.h"

namespace engine {

constexpr int64_t kBlockSteps = 16384;

enum Stream : uint32_t { kWalk = 0, kEvents = 1, kStart = 2, kReentry = 3 };

struct Key {
    uint32_t seed, molecule;
};

struct Bits128 {
    uint32_t w[4];
};

inline Bits128 philox(const Key &key, uint64_t index, uint32_t block, Stream stream) {
    philox4x32_ctr_t c = {{static_cast<uint32_t>(index), static_cast<uint32_t>(index >> 32),
                           block, stream}};
    philox4x32_key_t k = {{key.seed, key.molecule}};
    const philox4x32_ctr_t r = philox4x32(c, k);
    return Bits128{{r.v[0], r.v[1], r.v[2], r.v[3]}};
}

// A uniform in (0, 1) from 64 bits: 52 of them, plus half of the last
// place, so u lies on the grid (j + 1/2) 2^-52 and 1 - u has the same law.
// It is never 0 or 1, so -log u is finite and positive.
// Made from bits (1.b - 1 is exact, as is adding 2^-53): the same in
// vector lanes (normals.cpp), which have no conversion of 64-bit integers.
template <class U> inline __attribute__((always_inline)) typename LaneDoubles<U>::D uniformOfBits(const U &b) {
    return (fromBits((b >> 12) | 0x3FF0000000000000ULL) - 1.0) + 0x1p-53;
}

inline double uniformOf(uint32_t lo, uint32_t hi) {
    return uniformOfBits((static_cast<uint64_t>(hi) << 32) | lo);
}

// Two standard normals from one output (Box-Muller): r = sqrt(-2 log u1),
// angle 2 pi u2. sqrt is the processor's, correctly rounded.
inline void normalPair(const Bits128 &b, double *n1, double *n2) {
    const double u1 = uniformOf(b.w[0], b.w[1]);
    const double u2 = uniformOf(b.w[2], b.w[3]);
    const double r = sqrt(-2.0 * logOf(u1));
    double s, c;
    sinCosTurns(u2, &s, &c);
    *n1 = r * c;
    *n2 = r * s;
}

// A varying stream of one block, read two uniforms a counter.
struct EventStream {
    Key key;
    uint32_t block;
    Stream stream;
    uint64_t index = 0;
    bool held = false;
    uint32_t heldLo = 0, heldHi = 0;

    double uniform() {
        if (held) {
            held = false;
            return uniformOf(heldLo, heldHi);
        }
        const Bits128 b = philox(key, index++, block, stream);
        held = true;
        heldLo = b.w[2];
        heldHi = b.w[3];
        return uniformOf(b.w[0], b.w[1]);
    }
    // A standard exponential.
    double exponential() { return -logOf(uniform()); }
};

}  // namespace engine

#endif
