// One width of normals.cpp's lanes, included there once per instruction
// set inside a namespace that defines W (lanes a register), K (registers
// interleaved, below), D and U (the vectors of Lanes<W>), mulLow32 (each
// 64-bit lane's low 32 bits times the other's, 64 bits wide) and
// sqrtLanes (the processor's correctly rounded square root). No include
// guard: that is the point.
//
// A chain of dependent operations (Philox's rounds, a polynomial) waits on
// each operation's latency: K registers' worth are interleaved in each
// step, so that the processor always has independent work (as many as its
// registers hold).
typedef Lanes<K * W>::D Bundle;

inline __attribute__((always_inline)) U splat(uint64_t v) { return U{} + v; }

// Philox4x32-10 of the counters (index + i, block, stream), i = 0 ..
// G W - 1, as Random123's rounds: each 64-bit lane holds one 32-bit word
// in its low half (c[k][g], word k of vector g); the high halves carry
// what no product or output reads.
template <int G>
inline __attribute__((always_inline)) void philoxLanes(const Key &key, uint64_t index, uint32_t block,
                                                      uint32_t stream, U c[4][G]) {
    U lane = {};
    for (int i = 0; i < W; ++i) lane[i] = static_cast<uint64_t>(i);
    for (int g = 0; g < G; ++g) {
        c[0][g] = lane + (index + static_cast<uint64_t>(W * g));
        c[1][g] = c[0][g] >> 32;
        c[2][g] = splat(block);
        c[3][g] = splat(stream);
    }
    const U m0 = splat(PHILOX_M4x32_0), m1 = splat(PHILOX_M4x32_1);
    uint32_t k0 = key.seed, k1 = key.molecule;
    for (int round = 0; round < 10; ++round) {
        for (int g = 0; g < G; ++g) {
            const U p0 = mulLow32(c[0][g], m0), p1 = mulLow32(c[2][g], m1);
            c[0][g] = (p1 >> 32) ^ c[1][g] ^ k0;
            c[2][g] = (p0 >> 32) ^ c[3][g] ^ k1;
            c[1][g] = p1;
            c[3][g] = p0;
        }
        k0 += PHILOX_W32_0;
        k1 += PHILOX_W32_1;
    }
}

// The same counters' two uniforms each, from words 0 and 1 and from 2 and 3.
template <int G>
inline __attribute__((always_inline)) void uniformsOfPhilox(const Key &key, uint64_t index, uint32_t block,
                                                           uint32_t stream, D *u1, D *u2) {
    U c[4][G];
    philoxLanes<G>(key, index, block, stream, c);
    for (int g = 0; g < G; ++g) {
        u1[g] = uniformOfBits((c[1][g] << 32) | (c[0][g] & 0xFFFFFFFFu));
        u2[g] = uniformOfBits((c[3][g] << 32) | (c[2][g] & 0xFFFFFFFFu));
    }
}

// philoxOutputs: a vector of counters at a time, the last one cut.
void outputs(const Key &key, uint64_t first, uint32_t block, uint32_t stream, int64_t n, Bits128 *out) {
    for (int64_t i = 0; i < n; i += W) {
        U c[4][1];
        philoxLanes<1>(key, first + static_cast<uint64_t>(i), block, stream, c);
        for (int64_t l = 0; l < W && i + l < n; ++l) {
            for (int k = 0; k < 4; ++k) out[i + l].w[k] = static_cast<uint32_t>(c[k][0][l]);
        }
    }
}

// Lanes 0, 1, 2, .. of a and b taken in turn: (a0 b0 a1 b1 ...) into lo,
// the rest into hi.
template <class V> inline __attribute__((always_inline)) void interleave(V a, V b, V *lo, V *hi) {
    if constexpr (sizeof(V) == 16) {
        *lo = __builtin_shufflevector(a, b, 0, 2);
        *hi = __builtin_shufflevector(a, b, 1, 3);
    } else if constexpr (sizeof(V) == 32) {
        *lo = __builtin_shufflevector(a, b, 0, 4, 1, 5);
        *hi = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    } else {
        *lo = __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
        *hi = __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
    }
}

// f over the vectors v[0 .. n-1]: K at a time as a Bundle, the rest alone.
template <class F> inline __attribute__((always_inline)) void overVectors(int64_t n, F f) {
    int64_t i = 0;
    for (; i + K <= n; i += K) f(i, Bundle{});
    for (; i < n; ++i) f(i, D{});
}

template <class V> inline __attribute__((always_inline)) V load(const void *p) {
    V v;
    memcpy(&v, p, sizeof v);
    return v;
}

template <class V> inline __attribute__((always_inline)) void store(void *p, const V &v) { memcpy(p, &v, sizeof v); }

// walkNormals, in passes of kBatch pairs: each phase a loop over arrays
// (Philox and the uniforms; -2 log u1; its roots; the sines and cosines;
// the products, interleaved). A last vector that is only partly wanted is
// made whole and cut when it is stored.
void normals(const Key &key, uint32_t block, uint64_t first, int64_t pairs, double *out) {
    constexpr int64_t kVectors = kBatch / W;
    D u1[kVectors], u2[kVectors], r[kVectors], sine[kVectors], cosine[kVectors];
    for (int64_t done = 0; done < pairs; done += kBatch) {
        const int64_t n = pairs - done < kBatch ? pairs - done : kBatch;
        const int64_t vectors = (n + W - 1) / W;
        const uint64_t index = first + static_cast<uint64_t>(done);
        int64_t v = 0;
        for (; v + K <= vectors; v += K) {
            uniformsOfPhilox<K>(key, index + static_cast<uint64_t>(W * v), block, kWalk, u1 + v, u2 + v);
        }
        for (; v < vectors; ++v) {
            uniformsOfPhilox<1>(key, index + static_cast<uint64_t>(W * v), block, kWalk, u1 + v, u2 + v);
        }
        overVectors(vectors, [&](int64_t i, auto kind) {
            typedef decltype(kind) V;
            store(r + i, -2.0 * logOf(load<V>(u1 + i)));
        });
        for (int64_t i = 0; i < vectors; ++i) r[i] = sqrtLanes(r[i]);
        overVectors(vectors, [&](int64_t i, auto kind) {
            typedef decltype(kind) V;
            V s, c;
            sinCosTurns(load<V>(u2 + i), &s, &c);
            store(sine + i, s);
            store(cosine + i, c);
        });
        double *o = out + 2 * done;
        for (int64_t i = 0; i < vectors; ++i) {
            D lo, hi;
            interleave(r[i] * cosine[i], r[i] * sine[i], &lo, &hi);
            if (W * (i + 1) <= n) {
                memcpy(o + 2 * W * i, &lo, sizeof lo);
                memcpy(o + 2 * W * i + W, &hi, sizeof hi);
            } else {
                double whole[2 * W];
                memcpy(whole, &lo, sizeof lo);
                memcpy(whole + W, &hi, sizeof hi);
                memcpy(o + 2 * W * i, whole, static_cast<size_t>(2 * (n - W * i)) * sizeof(double));
            }
        }
    }
}

// streamUniforms: two counters' vectors at a time, their uniforms put in
// stream order (interleaved), and their logs in the same lanes.
void uniforms(const Key &key, uint32_t block, uint32_t stream, uint64_t first, int64_t n, bool exponentials,
              double *out) {
    for (int64_t done = 0; done < n; done += 2 * W) {
        D u1, u2, lo, hi;
        uniformsOfPhilox<1>(key, (first + static_cast<uint64_t>(done)) / 2, block, stream, &u1, &u2);
        interleave(u1, u2, &lo, &hi);
        if (exponentials) {
            lo = -logOf(lo);
            hi = -logOf(hi);
        }
        store(out + done, lo);
        store(out + done + W, hi);
    }
}

template <class V> inline __attribute__((always_inline)) V select(BitsOf<V> mask, V a, V b) {
    return fromBits((bitsOf(a) & mask) | (bitsOf(b) & ~mask));
}

// entryPoints: the uniforms of the batch's Philox counters in stream order
// (uniform 2c from counter c's words 0 and 1, 2c + 1 from words 2 and 3),
// taken three by three; side wall and cap both made, then chosen on bits
// (a difference has the sign of the exact one).
void entries(const Key &key, uint32_t block, uint64_t first, double radius, double length, double *x,
             double *y, double *z) {
    constexpr int kVectors = 3 * kEntryBatch / 2 / W;
    double u[3 * kEntryBatch], u1[kEntryBatch], u2[kEntryBatch], u3[kEntryBatch];
    D a[kVectors], b[kVectors];
    int v = 0;
    for (; v + K <= kVectors; v += K) {
        uniformsOfPhilox<K>(key, 3 * first / 2 + static_cast<uint64_t>(W * v), block, kReentry, a + v, b + v);
    }
    for (; v < kVectors; ++v) {
        uniformsOfPhilox<1>(key, 3 * first / 2 + static_cast<uint64_t>(W * v), block, kReentry, a + v, b + v);
    }
    for (v = 0; v < kVectors; ++v) {
        D lo, hi;
        interleave(a[v], b[v], &lo, &hi);
        store(u + 2 * W * v, lo);
        store(u + 2 * W * v + W, hi);
    }
    for (int j = 0; j < kEntryBatch; ++j) {
        u1[j] = u[3 * j];
        u2[j] = u[3 * j + 1];
        u3[j] = u[3 * j + 2];
    }
    for (int j = 0; j < kEntryBatch; j += W) {
        const D t = (length + radius) * load<D>(u1 + j);
        const D v2 = load<D>(u2 + j);
        D sine, cosine;
        sinCosTurns(load<D>(u3 + j), &sine, &cosine);
        const U side = 0 - (bitsOf(radius - t) >> 63);        // t > R
        const U upper = 0 - (bitsOf(radius - 2.0 * t) >> 63);  // 2t > R
        const D rho = radius * sqrtLanes(v2);
        const D ex = select(side, radius * cosine, rho * cosine);
        const D ey = select(side, radius * sine, rho * sine);
        const D ez = select(side, (v2 - 0.5) * length, select(upper, D{} + 0.5, D{} - 0.5) * length);
        store(x + j, ex);
        store(y + j, ey);
        store(z + j, ez);
    }
}

// gaussianRates: K W steps at a time, then W, then one by one.
template <class V>
inline __attribute__((always_inline)) void ratesOf(double pa, double pc, double rate, const double *x,
                                                  const double *y, const double *z, double *a) {
    V vx, vy, vz;
    memcpy(&vx, x, sizeof vx);
    memcpy(&vy, y, sizeof vy);
    memcpy(&vz, z, sizeof vz);
    const V e = rate * expOf(-(pa * (vx * vx + vy * vy) + pc * (vz * vz)));
    memcpy(a, &e, sizeof e);
}

void rates(double pa, double pc, double rate, const double *x, const double *y, const double *z,
           int64_t n, double *a) {
    int64_t i = 0;
    for (; i + K * W <= n; i += K * W) ratesOf<Bundle>(pa, pc, rate, x + i, y + i, z + i, a + i);
    for (; i + W <= n; i += W) ratesOf<D>(pa, pc, rate, x + i, y + i, z + i, a + i);
    for (; i < n; ++i) a[i] = gaussianRate(pa, pc, rate, x[i], y[i], z[i]);
}
