// The dense correlator for traces of whole counts: each level held in 16-bit
// integers and multiplied with integer multiply-adds, 8 pairs to an SSE2
// instruction (PMADDWD), 16 with AVX2, 32 on bytes (VPMADDUBSW) where a
// level's counts are small, 64 in a byte dot product with AVX-512 VNNI.
// There, level 0 of a trace of small counts is correlated as its doubles
// are read (bytesLevel0). Whole numbers add exactly in any order (every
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
// (AVX-512 VNNI, with the 256-bit form of AVX-512 VL and the byte
// instructions of AVX-512 BW).
bool processorHasAvx512Vnni() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
               __builtin_cpu_supports("avx512vl") != 0 &&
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
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vnni")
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

// 64 doubles at p (those from `valid` on read as zeros) as bytes, in
// order; inexact gains a bit for any that is not a whole number. The
// saturating narrowing turns a count above 255, a negative one, or one out
// of range (or not a number) into 255. (The zero-masked forms: the plain
// ones leave the compiler warning of an undefined vector.)
inline __m512i bytesOf(const double *p, int valid, __mmask8 &inexact) {
    __m128i part[4];
    for (int h = 0; h < 4; ++h) {
        __m256i w[2];
        for (int e = 0; e < 2; ++e) {
            const int at = 16 * h + 8 * e;
            const int left = valid - at;
            const __mmask8 keep = left >= 8 ? 0xFF : left <= 0 ? 0 : static_cast<__mmask8>((1u << left) - 1);
            const __m512d v = _mm512_maskz_loadu_pd(keep, p + at);
            w[e] = _mm512_maskz_cvttpd_epi32(0xFF, v);
            inexact |= _mm512_cmp_pd_mask(_mm512_maskz_cvtepi32_pd(0xFF, w[e]), v, _CMP_NEQ_UQ);
        }
        part[h] = _mm512_maskz_cvtusepi32_epi8(0xFFFF, _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(w[0]), w[1], 1));
    }
    const __m256i lo = _mm256_inserti128_si256(_mm256_castsi128_si256(part[0]), part[1], 1);
    const __m256i hi = _mm256_inserti128_si256(_mm256_castsi128_si256(part[2]), part[3], 1);
    return _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(lo), hi, 1);
}

// Level 0 with lags 1 .. 16 of traces whose counts are whole numbers of
// 0 .. 127, in one pass over the doubles (y == x for the autocorrelation):
// each 64 bins become bytes, are summed in pairs into level 1 (nextX and
// nextY, when given: the pairs up to bin n rounded up to 64), and are
// multiplied with their partners (byte dot products, as dotProducts) three
// rounds later, once the bytes the partners reach are written. The
// processor meanwhile reads the trace on, which a pass of its own followed
// by the products would leave idle. false, with nothing meaningful out, for
// a trace with any other count.
bool bytesLevel0(const double *x, const double *y, int64_t n, int64_t *products, int64_t *totalX,
                 int64_t *totalY, int16_t *nextX, int16_t *nextY, int *mostNext) {
    const bool same = x == y;
    constexpr int kSlots = 8;       // a ring of 64-byte vectors of bytes,
    constexpr int kLate = 3;        // the products this many behind,
    constexpr int64_t kFlush = 16384;   // the 32-bit lanes added out before they could wrap:
                                        // 16384 * 4 * 127^2 < 2^31
    // Slot kSlots repeats slot 0, so that the partners of the last slot
    // read on into the first.
    alignas(64) int8_t ringX[(kSlots + 1) * 64], ringY[(kSlots + 1) * 64];
    const __m512i zero = _mm512_setzero_si512(), ones = _mm512_set1_epi8(1);
    __m512i a0 = zero, a1 = zero, a2 = zero, a3 = zero, a4 = zero, a5 = zero, a6 = zero, a7 = zero;
    __m512i a8 = zero, a9 = zero, a10 = zero, a11 = zero, a12 = zero, a13 = zero, a14 = zero, a15 = zero;
    __m512i sumX = zero, sumY = zero, topBytes = zero, topPairs = zero;
    __mmask8 inexact = 0;
    for (int k = 0; k < 16; ++k) products[k] = 0;
    // The accumulators are named, not an array: held in an array, the
    // compiler copies each of them twice a round.
    const auto flush = [&] {
        const __m512i acc[16] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15};
        for (int k = 0; k < 16; ++k) {
            alignas(64) int32_t lane[16];
            _mm512_store_si512(lane, acc[k]);
            for (int e = 0; e < 16; ++e) products[k] += lane[e];
        }
        a0 = a1 = a2 = a3 = a4 = a5 = a6 = a7 = zero;
        a8 = a9 = a10 = a11 = a12 = a13 = a14 = a15 = zero;
    };
    // A trace's 64 bins from `at` (valid of them): asked for ahead, made
    // bytes into slot, added to sum, summed in pairs into next.
    const auto take = [&](const double *p, int64_t at, int valid, int8_t *slot, __m512i &sum, int16_t *next) {
        if (at + kAhead + 64 <= n) {
            const char *ahead = reinterpret_cast<const char *>(p + at + kAhead);
            for (int line = 0; line < 8; ++line) _mm_prefetch(ahead + 64 * line, _MM_HINT_T0);
        }
        const __m512i bins = bytesOf(p + at, valid, inexact);
        _mm512_store_si512(slot, bins);
        sum = _mm512_add_epi64(sum, _mm512_sad_epu8(bins, zero));
        topBytes = _mm512_max_epu8(topBytes, bins);
        const __m512i pairs = _mm512_maddubs_epi16(bins, ones);
        topPairs = _mm512_max_epu16(topPairs, pairs);
        if (next) _mm512_storeu_si512(next + at / 2, pairs);
    };
    const int64_t vectors = (n + 63) / 64;
    for (int64_t i = 0; i < vectors + kLate; ++i) {
        int8_t *slotY = ringY + 64 * (i % kSlots);
        int8_t *slotX = ringX + 64 * (i % kSlots);
        if (i < vectors) {
            const int64_t at = 64 * i;
            const int valid = n - at < 64 ? static_cast<int>(n - at) : 64;
            take(x, at, valid, same ? slotY : slotX, sumX, nextX);
            if (!same) take(y, at, valid, slotY, sumY, nextY);
        } else {
            // Zeros past the end, for the partners of the last bins.
            _mm512_store_si512(slotY, zero);
        }
        if (i % kSlots == 0) _mm512_store_si512(ringY + 64 * kSlots, _mm512_load_si512(slotY));
        if (i >= kLate) {
            const int64_t j = i - kLate;
            const int8_t *later = ringY + 64 * (j % kSlots) + 1;
            const __m512i v = _mm512_load_si512((same ? ringY : ringX) + 64 * (j % kSlots));
            a0 = _mm512_dpbusd_epi32(a0, v, _mm512_loadu_si512(later + 0));
            a1 = _mm512_dpbusd_epi32(a1, v, _mm512_loadu_si512(later + 1));
            a2 = _mm512_dpbusd_epi32(a2, v, _mm512_loadu_si512(later + 2));
            a3 = _mm512_dpbusd_epi32(a3, v, _mm512_loadu_si512(later + 3));
            a4 = _mm512_dpbusd_epi32(a4, v, _mm512_loadu_si512(later + 4));
            a5 = _mm512_dpbusd_epi32(a5, v, _mm512_loadu_si512(later + 5));
            a6 = _mm512_dpbusd_epi32(a6, v, _mm512_loadu_si512(later + 6));
            a7 = _mm512_dpbusd_epi32(a7, v, _mm512_loadu_si512(later + 7));
            a8 = _mm512_dpbusd_epi32(a8, v, _mm512_loadu_si512(later + 8));
            a9 = _mm512_dpbusd_epi32(a9, v, _mm512_loadu_si512(later + 9));
            a10 = _mm512_dpbusd_epi32(a10, v, _mm512_loadu_si512(later + 10));
            a11 = _mm512_dpbusd_epi32(a11, v, _mm512_loadu_si512(later + 11));
            a12 = _mm512_dpbusd_epi32(a12, v, _mm512_loadu_si512(later + 12));
            a13 = _mm512_dpbusd_epi32(a13, v, _mm512_loadu_si512(later + 13));
            a14 = _mm512_dpbusd_epi32(a14, v, _mm512_loadu_si512(later + 14));
            a15 = _mm512_dpbusd_epi32(a15, v, _mm512_loadu_si512(later + 15));
            if ((j + 1) % kFlush == 0) {
                flush();
                if (inexact != 0 || _mm512_cmpgt_epu8_mask(topBytes, _mm512_set1_epi8(127)) != 0) return false;
            }
        }
    }
    flush();
    if (inexact != 0 || _mm512_cmpgt_epu8_mask(topBytes, _mm512_set1_epi8(127)) != 0) return false;
    alignas(64) int64_t lane[8];
    _mm512_store_si512(lane, sumX);
    *totalX = lane[0] + lane[1] + lane[2] + lane[3] + lane[4] + lane[5] + lane[6] + lane[7];
    _mm512_store_si512(lane, sumY);
    *totalY = same ? *totalX : lane[0] + lane[1] + lane[2] + lane[3] + lane[4] + lane[5] + lane[6] + lane[7];
    alignas(64) uint16_t pairs[32];
    _mm512_store_si512(pairs, topPairs);
    *mostNext = *std::max_element(pairs, pairs + 32);
    return true;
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

// The rows of one level, appended to out, from the products of its lags
// first .. first + count - 1 and the sums of its n bins: the early and late
// members of a lag q's pairs leave out a's last q bins (tail, from the end)
// and b's first q (head). false once the lags are done.
bool levelRows(const int64_t *products, int64_t totalA, int64_t totalB, const int64_t *head,
               const int64_t *tail, int64_t n, int64_t width, int64_t first, int count, int64_t maxLag,
               std::vector<LagSums> &out) {
    const int64_t edge = std::min<int64_t>(n, first + count);
    int64_t early = totalA, late = totalB;
    for (int64_t q = 1; q < first && q <= edge; ++q) {
        early -= tail[q - 1];
        late -= head[q - 1];
    }
    for (int64_t q = first; q < first + count; ++q) {
        if (q * width > maxLag || q >= n) return false;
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
    return true;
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
    int64_t n = bins, width = 1, first = 1;
    int count = static_cast<int>(2 * L);
    int64_t products[32];
    int64_t head[33], tail[33];   // b's first bins, a's last ones
    Counts16 xs, ys;
    int16_t *a = nullptr, *b = nullptr;
    bool bytes = false;
    // Level 0 in one pass over the doubles, where the processor has the
    // byte dot products and the counts are small (the usual trace); the
    // later levels from level 1 on. Otherwise every level below.
    bool done0 = false;
    if (dots && L == 8) {
        const bool next = 2 * L <= maxLag && 2 * L < bins;
        if (next) {
            xs = counts16(bins / 2 + 32);
            if (!same) ys = counts16(bins / 2 + 32);
        }
        int64_t totalX = 0, totalY = 0;
        int most = 0;
        done0 = avx2::bytesLevel0(x, y, bins, products, &totalX, &totalY, xs.bins, ys.bins, &most);
        if (done0) {
            // Every count is a whole number of 0 .. 127 by now.
            const int64_t edge = std::min<int64_t>(bins, 2 * L + 1);
            for (int64_t t = 0; t < edge; ++t) {
                head[t] = static_cast<int64_t>(y[t]);
                tail[t] = static_cast<int64_t>(x[bins - 1 - t]);
            }
            if (!levelRows(products, totalX, totalY, head, tail, bins, 1, 1, count, maxLag, out) || !next)
                return true;
            a = xs.bins;
            b = same ? a : ys.bins;
            n = bins >> 1;
            width = 2;
            first = L + 1;
            count = static_cast<int>(L);
            std::fill(a + n, a + n + kPad, int16_t{0});
            if (!same) std::fill(b + n, b + n + kPad, int16_t{0});
            bytes = most <= kMostByte;
        }
    }
    if (!done0) {
        xs = counts16(bins);
        ys = same ? Counts16() : counts16(bins);
        a = xs.bins;
        b = same ? a : ys.bins;
        const auto toWhole = wide ? avx2::toWhole : sse2::toWhole;
        int mostX = 0, mostY = 0;
        if (!toWhole(x, bins, a, &mostX) || (!same && !toWhole(y, bins, b, &mostY))) return false;
        bytes = wide && std::max(mostX, mostY) <= kMostByte;
        std::fill(a + bins, a + bins + kPad, int16_t{0});
        if (!same) std::fill(b + bins, b + bins + kPad, int16_t{0});
    }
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
        if (!levelRows(products, totalA, totalB, head, tail, n, width, first, count, maxLag, out)) return true;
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
