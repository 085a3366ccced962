// The walk's vector work: its normals (Philox outputs, uniforms, then
// Box-Muller's logs, roots, sines and cosines), the Gaussian profiles'
// rates and the re-entry points, in vector lanes as wide as the processor
// allows: 2 doubles (SSE2, every x86-64 processor), 4 (AVX2) or 8
// (AVX-512), chosen at run time. Each width's code is walk_lanes.h,
// compiled once per instruction set; its maths are maths.h's templates,
// the very operations of the scalar functions in each lane, without
// contraction: every width gives the same bits as the scalar code.
#include <immintrin.h>
#include <math.h>

// Vectors pass between functions that are all inlined here: no calling
// convention is at stake.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "lanes.h"

namespace engine {

namespace {

constexpr int64_t kBatch = 128;  // pairs a pass; the arrays stay in cache

double gaussianRate(double pa, double pc, double rate, double x, double y, double z) {
    return rate * expOf(-(pa * (x * x + y * y) + pc * (z * z)));
}

namespace sse2 {
constexpr int W = 2, K = 2;
typedef Lanes<W>::D D;
typedef Lanes<W>::U U;
inline U mulLow32(U a, U b) { return (U)_mm_mul_epu32((__m128i)a, (__m128i)b); }
inline D sqrtLanes(D x) { return (D)_mm_sqrt_pd((__m128d)x); }
#include "walk_lanes.h"
}  // namespace sse2

#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
constexpr int W = 4, K = 2;
typedef Lanes<W>::D D;
typedef Lanes<W>::U U;
inline U mulLow32(U a, U b) { return (U)_mm256_mul_epu32((__m256i)a, (__m256i)b); }
inline D sqrtLanes(D x) { return (D)_mm256_sqrt_pd((__m256d)x); }
#include "walk_lanes.h"
}  // namespace avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f")
namespace avx512 {
constexpr int W = 8, K = 4;
typedef Lanes<W>::D D;
typedef Lanes<W>::U U;
// (The masked forms, all lanes: the plain ones' undefined pass-through
// draws a false warning of an uninitialised value from GCC 12.)
inline U mulLow32(U a, U b) { return (U)_mm512_maskz_mul_epu32(0xFF, (__m512i)a, (__m512i)b); }
inline D sqrtLanes(D x) { return (D)_mm512_maskz_sqrt_pd(0xFF, (__m512d)x); }
#include "walk_lanes.h"
}  // namespace avx512
#pragma GCC pop_options

// The widest lanes this processor and its system run (the system must
// save the wider registers: __builtin_cpu_supports asks both), asked once.
int processorLanes() {
    static const int lanes = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f")) return 8;
        if (__builtin_cpu_supports("avx2")) return 4;
        return 2;
    }();
    return lanes;
}

int laneLimit = 8;

}  // namespace

int vectorLanes() { return processorLanes() < laneLimit ? processorLanes() : laneLimit; }

void limitLanes(int lanes) { laneLimit = lanes; }

void walkNormals(const Key &key, uint32_t block, uint64_t first, int64_t pairs, double *out) {
    switch (vectorLanes()) {
        case 8: avx512::normals(key, block, first, pairs, out); break;
        case 4: avx2::normals(key, block, first, pairs, out); break;
        default: sse2::normals(key, block, first, pairs, out); break;
    }
}

void entryPoints(const Key &key, uint32_t block, uint64_t first, double radius, double length, double *x,
                 double *y, double *z) {
    switch (vectorLanes()) {
        case 8: avx512::entries(key, block, first, radius, length, x, y, z); break;
        case 4: avx2::entries(key, block, first, radius, length, x, y, z); break;
        default: sse2::entries(key, block, first, radius, length, x, y, z); break;
    }
}

void philoxOutputs(const Key &key, uint64_t first, uint32_t block, uint32_t stream, int64_t n, Bits128 *out) {
    switch (vectorLanes()) {
        case 8: avx512::outputs(key, first, block, stream, n, out); break;
        case 4: avx2::outputs(key, first, block, stream, n, out); break;
        default: sse2::outputs(key, first, block, stream, n, out); break;
    }
}

void streamUniforms(const Key &key, uint32_t block, uint32_t stream, uint64_t first, int64_t n, bool exponentials,
                    double *out) {
    switch (vectorLanes()) {
        case 8: avx512::uniforms(key, block, stream, first, n, exponentials, out); break;
        case 4: avx2::uniforms(key, block, stream, first, n, exponentials, out); break;
        default: sse2::uniforms(key, block, stream, first, n, exponentials, out); break;
    }
}

void gaussianRates(double pa, double pc, double rate, const double *x, const double *y,
                   const double *z, int64_t n, double *a) {
    switch (vectorLanes()) {
        case 8: avx512::rates(pa, pc, rate, x, y, z, n, a); break;
        case 4: avx2::rates(pa, pc, rate, x, y, z, n, a); break;
        default: sse2::rates(pa, pc, rate, x, y, z, n, a); break;
    }
}

}  // namespace engine
