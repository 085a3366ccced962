// The walk's normals in batches: Philox outputs, then the logs, then the
// sines and cosines, each a loop over arrays without branches, which the
// compiler runs in vector lanes: two doubles wide with SSE2 (every x86-64
// processor), four with AVX2 where the processor has it, chosen at run
// time. No contraction and the same operations in the same order in each
// lane: both ways give the same bits.
#include <math.h>

#include "random.h"

namespace engine {

namespace {

constexpr int64_t kBatch = 128;  // pairs a pass; the arrays stay in cache

inline __attribute__((always_inline)) void batchBody(const Key &key, uint32_t block, uint64_t first,
                                                     int64_t pairs, double *out) {
    double u1[kBatch], u2[kBatch], r[kBatch];
    for (int64_t done = 0; done < pairs; done += kBatch) {
        const int64_t n = pairs - done < kBatch ? pairs - done : kBatch;
        for (int64_t i = 0; i < n; ++i) {
            const Bits128 b = philox(key, first + done + i, block, kWalk);
            u1[i] = uniformOf(b.w[0], b.w[1]);
            u2[i] = uniformOf(b.w[2], b.w[3]);
        }
        for (int64_t i = 0; i < n; ++i) r[i] = sqrt(-2.0 * logOf(u1[i]));
        double *o = out + 2 * done;
        for (int64_t i = 0; i < n; ++i) {
            double s, c;
            sinCosTurns(u2[i], &s, &c);
            o[2 * i] = r[i] * c;
            o[2 * i + 1] = r[i] * s;
        }
    }
}

void normalsSse2(const Key &key, uint32_t block, uint64_t first, int64_t pairs, double *out) {
    batchBody(key, block, first, pairs, out);
}

__attribute__((target("avx2"))) void normalsAvx2(const Key &key, uint32_t block, uint64_t first,
                                                 int64_t pairs, double *out) {
    batchBody(key, block, first, pairs, out);
}

bool avx2Allowed = true;

bool processorHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

}  // namespace

bool walkNormalsUseAvx2() { return avx2Allowed && processorHasAvx2(); }

void setAvx2Allowed(bool allowed) { avx2Allowed = allowed; }

void walkNormals(const Key &key, uint32_t block, uint64_t first, int64_t pairs, double *out) {
    if (walkNormalsUseAvx2()) {
        normalsAvx2(key, block, first, pairs, out);
    } else {
        normalsSse2(key, block, first, pairs, out);
    }
}

}  // namespace engine
