// The dense correlator for traces of whole counts: each level held in 16-bit
// integers and multiplied with integer multiply-adds, 8 pairs to an SSE2
// instruction (PMADDWD), 16 with AVX2, 32 on bytes (VPMADDUBSW) where a
// level's counts are small. Whole numbers add exactly in any order (every
// sum here stays below 2^53), so the result is bit for bit the one of the
// bin-by-bin pass in doubles.
#include "whole_counts.h"

#include <algorithm>
#include <memory>

#include <immintrin.h>

namespace {

// The 32-bit lanes of a chunk's sums hold at most kChunk / 8 products of
// two pairs of counts of up to kMostCount each: 256 * 2 * 2047^2 < 2^31.
constexpr int kMostCount = 2047;
constexpr int64_t kChunk = 2048;
// Counts a level may hold for its products in 8-bit pairs (AVX2).
constexpr int kMostByte = 31;
// How a level's products are formed: 16-bit pairs (PMADDWD), 8-bit pairs
// (VPMADDUBSW, AVX2), 8-bit dot products (VPDPBUSD, AVX-512 VNNI).
constexpr int kWordPairs = 0, kBytePairs = 1, kByteDots = 2;
// Zeros after a level's bins: the last vectors of bins, rounded up to 32,
// and their partners up to 2L = 32 bins and one vector on read zeros,
// which add nothing.
constexpr int64_t kPad = 128;
// How far ahead of the conversion its doubles are asked for: 8 KB.
constexpr int64_t kAhead = 1024;

// Whether the processor and the system run AVX2 (the system must save the
// wide registers): checked once, by the compiler's own CPUID probe.
bool processorHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// Whether the processor and the system run the 512-bit byte dot products
// (AVX-512 VNNI, with the 256-bit form of AVX-512 VL).
bool processorHasAvx512Vnni() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0 &&
               __builtin_cpu_supports("avx512vnni") != 0;
    }();
    return has;
}

int64_t laneSum(__m128i v) {
    alignas(16) int32_t lane[4];
    _mm_store_si128(reinterpret_cast<__m128i *>(lane), v);
    return int64_t{lane[0]} + lane[1] + lane[2] + lane[3];
}

}  // namespace

// The level's pass for each instruction set: SSE2, which every x86-64
// processor has, and AVX2 (twice as wide), when the processor has it.
namespace {
namespace sse2 {
struct Lanes {
    using V = __m128i;
    using D = __m128d;
    static constexpr int kWidth = 8;   // counts a vector
    static V zero() { return _mm_setzero_si128(); }
    static V ones() { return _mm_set1_epi16(1); }
    static V load(const int16_t *p) { return _mm_load_si128(reinterpret_cast<const V *>(p)); }
    static V loadu(const int16_t *p) { return _mm_loadu_si128(reinterpret_cast<const V *>(p)); }
    static void store(int16_t *p, V v) { _mm_store_si128(reinterpret_cast<V *>(p), v); }
    // Past the caches (the conversion's output, see toWhole).
    static void stream(int16_t *p, V v) { _mm_stream_si128(reinterpret_cast<V *>(p), v); }
    static V madd(V a, V b) { return _mm_madd_epi16(a, b); }
    static V add(V a, V b) { return _mm_add_epi32(a, b); }
    static V max(V a, V b) { return _mm_max_epi16(a, b); }
    // The 32-bit lanes of a and then b as 16-bit counts, in order.
    static V pack(V a, V b) { return _mm_packs_epi32(a, b); }
    static int64_t sum(V v) { return laneSum(v); }
    // Eight doubles as 16-bit counts, top their largest so far; range turns
    // nonzero for one out of 0 .. kMostCount (or not a number: INT_MIN),
    // inexact for one that is not a whole number.
    static V counts(const double *p, V &range, D &inexact, V &top) {
        __m128i w[4];
        for (int j = 0; j < 4; ++j) {
            const __m128d v = _mm_loadu_pd(p + 2 * j);
            w[j] = _mm_cvttpd_epi32(v);
            inexact = _mm_or_pd(inexact, _mm_cmpneq_pd(_mm_cvtepi32_pd(w[j]), v));
        }
        const V c = _mm_packs_epi32(_mm_unpacklo_epi64(w[0], w[1]), _mm_unpacklo_epi64(w[2], w[3]));
        range = _mm_or_si128(range, _mm_subs_epu16(c, _mm_set1_epi16(kMostCount)));
        top = _mm_max_epi16(top, c);
        return c;
    }
    static D noneInexact() { return _mm_setzero_pd(); }
    static bool any(V range, D inexact) {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(range, zero())) != 0xFFFF || _mm_movemask_pd(inexact) != 0;
    }
    static int largest(V v) {
        alignas(16) int16_t lane[8];
        _mm_store_si128(reinterpret_cast<V *>(lane), v);
        return *std::max_element(lane, lane + 8);
    }
};
#include "whole_level.inc"
}  // namespace sse2
}  // namespace

#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512vnni")
namespace {
namespace avx2 {

// The products of byteProducts (below) with the byte dot product of
// AVX-512 VNNI, which multiplies 4 pairs of bytes and adds them into each
// 32-bit lane in one instruction, 64 bytes at a time: xs the chunk's m
// counts (m a multiple of 32), yb their partners.
void dotProducts(const int8_t *xs, const int8_t *yb, int64_t m, int64_t first, int count, int64_t *products) {
    for (int g = 0; g < count; g += 8) {
        __m512i acc[8];
        for (int j = 0; j < 8; ++j) acc[j] = _mm512_setzero_si512();
        const int8_t *later = yb + first + g;
        int64_t u = 0;
        for (; u + 64 <= m; u += 64) {
            const __m512i v = _mm512_loadu_si512(xs + u);
            for (int j = 0; j < 8; ++j) acc[j] = _mm512_dpbusd_epi32(acc[j], v, _mm512_loadu_si512(later + u + j));
        }
        __m256i rest[8];
        for (int j = 0; j < 8; ++j) rest[j] = _mm256_setzero_si256();
        if (u < m) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(xs + u));
            for (int j = 0; j < 8; ++j)
                rest[j] = _mm256_dpbusd_epi32(rest[j], v, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(later + u + j)));
        }
        for (int j = 0; j < 8; ++j) {
            alignas(64) int32_t lane[24];
            _mm512_store_si512(lane, acc[j]);
            _mm256_store_si256(reinterpret_cast<__m256i *>(lane + 16), rest[j]);
            int64_t sum = 0;
            for (int k = 0; k < 24; ++k) sum += lane[k];
            products[g + j] += sum;
        }
    }
}

}  // namespace avx2
}  // namespace
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2")
namespace {
namespace avx2 {
struct Lanes {
    using V = __m256i;
    using D = __m256d;
    static constexpr int kWidth = 16;
    static V zero() { return _mm256_setzero_si256(); }
    static V ones() { return _mm256_set1_epi16(1); }
    static V load(const int16_t *p) { return _mm256_load_si256(reinterpret_cast<const V *>(p)); }
    static V loadu(const int16_t *p) { return _mm256_loadu_si256(reinterpret_cast<const V *>(p)); }
    static void store(int16_t *p, V v) { _mm256_store_si256(reinterpret_cast<V *>(p), v); }
    static void stream(int16_t *p, V v) { _mm256_stream_si256(reinterpret_cast<V *>(p), v); }
    static V madd(V a, V b) { return _mm256_madd_epi16(a, b); }
    static V add(V a, V b) { return _mm256_add_epi32(a, b); }
    static V max(V a, V b) { return _mm256_max_epi16(a, b); }
    // Packing works within each 128-bit half; the permutation puts the
    // four quarters back in order.
    static V pack(V a, V b) { return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8); }
    static int64_t sum(V v) {
        return laneSum(_mm256_castsi256_si128(v)) + laneSum(_mm256_extracti128_si256(v, 1));
    }
    static V counts(const double *p, V &range, D &inexact, V &top) {
        __m128i w[4];
        for (int j = 0; j < 4; ++j) {
            const __m256d v = _mm256_loadu_pd(p + 4 * j);
            w[j] = _mm256_cvttpd_epi32(v);
            inexact = _mm256_or_pd(inexact, _mm256_cmp_pd(_mm256_cvtepi32_pd(w[j]), v, _CMP_NEQ_UQ));
        }
        const V c = pack(_mm256_set_m128i(w[1], w[0]), _mm256_set_m128i(w[3], w[2]));
        range = _mm256_or_si256(range, _mm256_subs_epu16(c, _mm256_set1_epi16(kMostCount)));
        top = _mm256_max_epi16(top, c);
        return c;
    }
    static D noneInexact() { return _mm256_setzero_pd(); }
    static bool any(V range, D inexact) {
        return !_mm256_testz_si256(range, range) || _mm256_movemask_pd(inexact) != 0;
    }
    // 32 counts of at most 127 from 16 to 8 bits, in order.
    static V bytes(const int16_t *p) {
        return _mm256_permute4x64_epi64(_mm256_packs_epi16(load(p), load(p + 16)), 0xD8);
    }
    // chunkProducts() for counts of at most kMostByte, in 8-bit pairs
    // (VPMADDUBSW, 32 a vector): the chunk and its partners packed to
    // bytes first, the 16-bit sums widened every 16 vectors, before they
    // could overflow (16 * 2 * 31^2 < 2^15). With Dots, in dot products.
    template <bool Dots>
    static void byteProducts(const int16_t *a, const int16_t *b, int64_t c, int64_t stop, int64_t first,
                             int count, int64_t *products) {
        // The partners reach 2L = 32 bins past the chunk's last vector.
        alignas(32) int8_t xa[kChunk], yb[kChunk + 32];
        const int64_t m = stop - c;
        for (int64_t t = 0; t < m + 32; t += 32) store8(yb + t, bytes(b + c + t));
        const int8_t *xs = yb;
        if (a != b) {
            for (int64_t t = 0; t < m; t += 32) store8(xa + t, bytes(a + c + t));
            xs = xa;
        }
        if constexpr (Dots) {
            dotProducts(xs, yb, m, first, count, products);
            return;
        }
        const V ones16 = ones();
        for (int g = 0; g < count; g += 8) {
            V acc[8], wide[8];
            for (int j = 0; j < 8; ++j) wide[j] = zero();
            const int8_t *later = yb + first + g;
            for (int64_t t = 0; t < m; t += 16 * 32) {
                const int64_t blockEnd = t + 16 * 32 < m ? t + 16 * 32 : m;
                for (int j = 0; j < 8; ++j) acc[j] = zero();
                for (int64_t u = t; u < blockEnd; u += 32) {
                    const V v = _mm256_load_si256(reinterpret_cast<const V *>(xs + u));
                    for (int j = 0; j < 8; ++j) {
                        const V w = _mm256_loadu_si256(reinterpret_cast<const V *>(later + u + j));
                        acc[j] = _mm256_add_epi16(acc[j], _mm256_maddubs_epi16(v, w));
                    }
                }
                for (int j = 0; j < 8; ++j) wide[j] = add(wide[j], madd(acc[j], ones16));
            }
            for (int j = 0; j < 8; ++j) products[g + j] += sum(wide[j]);
        }
    }
    static void store8(int8_t *p, V v) { _mm256_store_si256(reinterpret_cast<V *>(p), v); }
    static int largest(V v) {
        return sse2::Lanes::largest(
            _mm_max_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
    }
};
#include "whole_level.inc"
}  // namespace avx2
}  // namespace
#pragma GCC pop_options

namespace {

// 16-bit counts with room for the zeros after them, 32-byte aligned.
struct Counts16 {
    std::unique_ptr<int16_t[]> memory;
    int16_t *bins = nullptr;
};

Counts16 counts16(int64_t n) {
    Counts16 c;
    c.memory.reset(new int16_t[static_cast<size_t>(n + kPad + 16)]);
    const uintptr_t at = reinterpret_cast<uintptr_t>(c.memory.get());   // even
    c.bins = c.memory.get() + ((32 - at % 32) % 32) / 2;
    return c;
}

}  // namespace

bool correlateWholeCounts(const double *x, const double *y, int64_t bins, int64_t L, int64_t maxLag,
                          std::vector<LagSums> &out, WholeRest *rest, int widest) {
    rest->bins = 0;
    // The sums stay exact in doubles as well: bins * 2047^2 < 2^53.
    if (bins < 2 || bins >= (int64_t{1} << 31)) return false;
    const bool same = x == y;
    const bool wide = widest >= 256 && processorHasAvx2();
    const bool dots = wide && widest >= 512 && processorHasAvx512Vnni();
    Counts16 xs = counts16(bins), ys = same ? Counts16() : counts16(bins);
    int16_t *a = xs.bins;
    int16_t *b = same ? a : ys.bins;
    const auto toWhole = wide ? avx2::toWhole : sse2::toWhole;
    int mostX = 0, mostY = 0;
    if (!toWhole(x, bins, a, &mostX) || (!same && !toWhole(y, bins, b, &mostY))) return false;
    bool bytes = wide && std::max(mostX, mostY) <= kMostByte;
    std::fill(a + bins, a + bins + kPad, int16_t{0});
    if (!same) std::fill(b + bins, b + bins + kPad, int16_t{0});
    int64_t n = bins, width = 1, first = 1;
    int count = static_cast<int>(2 * L);
    int64_t products[32];
    int64_t head[33], tail[33];   // b's first bins, a's last ones
    while (n > 0) {
        const int64_t edge = std::min<int64_t>(n, 2 * L + 1);
        for (int64_t t = 0; t < edge; ++t) {
            head[t] = b[t];
            tail[t] = a[n - 1 - t];
        }
        // The next level is needed only if this one keeps every lag.
        const bool next = 2 * L * width <= maxLag && 2 * L < n;
        int64_t totalA, totalB;
        int most = 0;
        const auto level = bytes && dots ? avx2::wholeLevel<kByteDots>
                           : bytes       ? avx2::wholeLevel<kBytePairs>
                           : wide        ? avx2::wholeLevel<kWordPairs>
                                         : sse2::wholeLevel<kWordPairs>;
        level(a, b, n, first, count, products, &totalA, &totalB, next, &most);
        int64_t early = totalA, late = totalB;
        for (int64_t q = 1; q < first && q <= edge; ++q) {
            early -= tail[q - 1];
            late -= head[q - 1];
        }
        for (int64_t q = first; q < first + count; ++q) {
            if (q * width > maxLag || q >= n) return true;
            early -= tail[q - 1];
            late -= head[q - 1];
            LagSums s;
            s.lag = q * width;
            s.products = static_cast<double>(products[q - first]);
            s.early = static_cast<double>(early);
            s.late = static_cast<double>(late);
            s.pairs = static_cast<double>(n - q);
            out.push_back(s);
        }
        n >>= 1;
        width <<= 1;
        first = L + 1;
        count = static_cast<int>(L);
        std::fill(a + n, a + n + kPad, int16_t{0});
        if (!same) std::fill(b + n, b + n + kPad, int16_t{0});
        bytes = wide && most <= kMostByte;
        if (most > kMostCount && n > 0) {
            // Too large for 16-bit products: the rest in doubles.
            rest->x.assign(a, a + n);
            if (!same) rest->y.assign(b, b + n);
            rest->bins = n;
            rest->width = width;
            return true;
        }
    }
    return true;
}
