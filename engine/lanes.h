// The walk's work in vector lanes (normals.cpp): as wide as the processor
// allows, and the same bits on every width as the scalar code.
#ifndef ENGINE_LANES_H
#define ENGINE_LANES_H

#include <stdint.h>

#include "random.h"

namespace engine {

// The normals 2*first .. 2*first + 2*pairs - 1 of a block's walk stream.
void walkNormals(const Key &key, uint32_t block, uint64_t first, int64_t pairs, double *out);

// a[i] = rate * exp(-(pa (x^2 + y^2) + pc z^2)) for i < n: the Gaussian
// profiles' rates of a chunk of steps.
void gaussianRates(double pa, double pc, double rate, const double *x, const double *y,
                   const double *z, int64_t n, double *a);

// Where re-entries first .. first + kEntryBatch - 1 of a block's kReentry
// stream enter the closed cylinder (radius, length: axis z, centre at the
// origin), as dyewalk's walk re-enters: entry j from uniforms 3j, 3j+1,
// 3j+2 of the stream, u1 picking the side wall or a cap by area (2 pi R H
// against 2 pi R^2), u2 the height or the radius (R sqrt u2), u3 the
// azimuth. first is a multiple of kEntryBatch.
constexpr int kEntryBatch = 32;
void entryPoints(const Key &key, uint32_t block, uint64_t first, double radius, double length, double *x,
                 double *y, double *z);

// Philox4x32-10 of the counters (first + i, block, stream), i < n, in the
// same lanes (the walk's draws are these; the tests check them against the
// generator's known answers).
void philoxOutputs(const Key &key, uint64_t first, uint32_t block, uint32_t stream, int64_t n, Bits128 *out);

// Uniforms first .. first + n - 1 of a block's stream, in the order
// EventStream reads them (uniform 2c from counter c's words 0 and 1, 2c + 1
// from words 2 and 3), or with exponentials their -log: the same bits as
// EventStream's uniform() and exponential(). first and n are multiples of
// 16.
void streamUniforms(const Key &key, uint32_t block, uint32_t stream, uint64_t first, int64_t n, bool exponentials,
                    double *out);

// The lanes these take: 8 (AVX-512), 4 (AVX2) or 2 (SSE2), as the
// processor allows; limitLanes(w) keeps them to at most w (the tests
// compare the widths).
int vectorLanes();
void limitLanes(int lanes);

}  // namespace engine

#endif
