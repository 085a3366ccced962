#include "correlator.h"
#include "whole_counts.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <memory>

#include <emmintrin.h>

void streamFromSortedBins(const double *bins, size_t n, Stream *s) {
    s->bin.reserve(s->bin.size() + n);
    s->weight.reserve(s->weight.size() + n);
    for (size_t i = 0; i < n; ++i) {
        const int64_t b = static_cast<int64_t>(bins[i]);
        if (!s->bin.empty() && s->bin.back() == b) {
            s->weight.back() += 1.0;
        } else {
            s->bin.push_back(b);
            s->weight.push_back(1.0);
        }
    }
}

namespace {

// Whether the n words at p are all zero bits (+0.0): one OR over them.
template <size_t N>
bool allZero(const double *p) {
    uint64_t any = 0;
    for (size_t j = 0; j < N; ++j) {
        uint64_t bits;
        std::memcpy(&bits, p + j, sizeof bits);
        any |= bits;
    }
    return any == 0;
}

// Appends the nonzero counts of bins first .. first+m-1 (a -0.0 is dropped
// as zero); false if one is negative or not finite. The nonzero bins are
// found two at a time (SSE2) and only they are looked at: a zero, +0.0 or
// -0.0, is a valid count.
bool gather(const double *counts, size_t first, size_t m, Stream *s) {
    const __m128d zero = _mm_setzero_pd();
    uint64_t occupied = 0;
    size_t j = 0;
    for (; j + 2 <= m; j += 2)
        occupied |= uint64_t(_mm_movemask_pd(_mm_cmpneq_pd(_mm_loadu_pd(counts + first + j), zero))) << j;
    for (; j < m; ++j) occupied |= uint64_t{counts[first + j] != 0.0} << j;
    bool bad = false;
    for (; occupied; occupied &= occupied - 1) {
        const size_t k = static_cast<size_t>(__builtin_ctzll(occupied));
        const double c = counts[first + k];
        bad |= !(c > 0.0 && c <= DBL_MAX);   // negative, infinite or NaN
        s->bin.push_back(static_cast<int64_t>(first + k));
        s->weight.push_back(c);
    }
    return !bad;
}

}  // namespace

void clearStream(Stream &s) {
    constexpr size_t kMostKept = size_t{1} << 18;   // bins: 4 MB with their weights
    if (s.bin.capacity() > kMostKept) s = Stream();
    s.bin.clear();
    s.weight.clear();
}

namespace {

// The lists of streamFromCounts, kept from call to call.
constexpr int kParts = 4;
Stream partStreams[kParts];

}  // namespace

bool streamFromCounts(const double *counts, size_t n, Stream *s) {
    // Photon traces are mostly +0.0: blocks of 32 whose bits are all zero
    // are skipped with one test, the others gathered, which keeps dense
    // traces, with a count in every other bin, as fast. The four quarters
    // of the trace are read side by side, each into a list of its own:
    // memory serves several streams of reads faster than one (a trace of
    // 40 MB from memory, 3.3 against 5.8-7.4 ms in a C++ benchmark). The
    // lists keep their memory for the next call: fresh memory costs a page
    // fault for every page.
    const size_t quarter = n / kParts & ~size_t{31};
    Stream *part = partStreams;
    for (int k = 0; k < kParts; ++k) clearStream(part[k]);
    bool ok = true;
    for (size_t i = 0; i < quarter; i += 32) {
        for (int k = 0; k < kParts; ++k) {
            const size_t at = k * quarter + i;
            if (!allZero<32>(counts + at)) ok &= gather(counts, at, 32, &part[k]);
        }
    }
    // The rest, after the four quarters, in the last list.
    size_t i = kParts * quarter;
    for (; i + 32 <= n; i += 32)
        if (!allZero<32>(counts + i)) ok &= gather(counts, i, 32, &part[kParts - 1]);
    if (i < n) ok &= gather(counts, i, n - i, &part[kParts - 1]);
    size_t total = 0;
    for (int k = 0; k < kParts; ++k) total += part[k].bin.size();
    s->bin.reserve(s->bin.size() + total);
    s->weight.reserve(s->weight.size() + total);
    for (int k = 0; k < kParts; ++k) {
        s->bin.insert(s->bin.end(), part[k].bin.begin(), part[k].bin.end());
        s->weight.insert(s->weight.end(), part[k].weight.begin(), part[k].weight.end());
        clearStream(part[k]);
    }
    return ok;
}

Stream slice(const Stream &s, int64_t first, int64_t count) {
    const auto a = std::lower_bound(s.bin.begin(), s.bin.end(), first) - s.bin.begin();
    const auto b = std::lower_bound(s.bin.begin(), s.bin.end(), first + count) - s.bin.begin();
    Stream out;
    out.bin.reserve(b - a);
    for (auto i = a; i < b; ++i) out.bin.push_back(s.bin[i] - first);
    out.weight.assign(s.weight.begin() + a, s.weight.begin() + b);
    return out;
}

namespace {

// The running sums of the weights, formed in order from the first bin:
// run[k] is the sum over the bins below limit - k, for k = 0 .. count-1
// (limits that lie near the stream's end), and the returned value the
// sum of every weight. One pass and no array the stream's size: fresh
// memory costs a page fault for every page.
double runningBelow(const Stream &s, int64_t limit, int count, double *run) {
    const size_t n = s.bin.size();
    const int64_t lowest = limit - count + 1;
    size_t i = 0;
    double total = 0.0;
    for (; i < n && s.bin[i] < lowest; ++i) total += s.weight[i];
    for (int k = count - 1; k >= 0; --k) {
        for (; i < n && s.bin[i] < limit - k; ++i) total += s.weight[i];
        run[k] = total;
    }
    for (; i < n; ++i) total += s.weight[i];
    return total;
}

// The sums of the weights of the bins below 1 .. count (head[q-1] for q),
// in order from the first bin.
void headBelow(const Stream &s, int count, double *head) {
    double total = 0.0;
    size_t i = 0;
    for (int q = 1; q <= count; ++q) {
        for (; i < s.bin.size() && s.bin[i] < q; ++i) total += s.weight[i];
        head[q - 1] = total;
    }
}

// Sums over i of x(i) y(i + q) for every q in first .. last (sum[q]), in
// one pass: for each occupied bin of x, the occupied bins of y from q =
// first to q = last later. A sparse trace has few of them, so the cost
// follows the photons; y's bins all lie below the trace's end, so every
// pair found is a pair of the trace.
std::vector<double> products(const Stream &x, const Stream &y, int64_t first, int64_t last) {
    std::vector<double> sum(static_cast<size_t>(last + 1), 0.0);
    const size_t ny = y.bin.size();
    size_t start = 0;
    for (size_t i = 0; i < x.bin.size(); ++i) {
        const int64_t from = x.bin[i] + first;
        const int64_t to = x.bin[i] + last;
        while (start < ny && y.bin[start] < from) ++start;
        if (start == ny) break;
        const double wx = x.weight[i];
        for (size_t j = start; j < ny && y.bin[j] <= to; ++j)
            sum[static_cast<size_t>(y.bin[j] - x.bin[i])] += wx * y.weight[j];
    }
    return sum;
}

// Pairs of neighbouring bins of s summed into one bin of the next level,
// which has coarseBins bins, in c (which may be s itself: bin b is written
// after bins 2b and 2b+1 are read); a last odd bin is dropped.
void coarsen(const Stream &s, int64_t coarseBins, Stream &c) {
    const size_t n = s.bin.size();
    if (&c != &s) {
        c.bin.resize(n);
        c.weight.resize(n);
    }
    size_t out = 0;
    for (size_t i = 0; i < n; ++i) {
        const int64_t b = s.bin[i] >> 1;
        const double w = s.weight[i];
        if (b >= coarseBins) break;
        if (out > 0 && c.bin[out - 1] == b) {
            c.weight[out - 1] += w;
        } else {
            c.bin[out] = b;
            c.weight[out] = w;
            ++out;
        }
    }
    c.bin.resize(out);
    c.weight.resize(out);
}

}  // namespace

namespace {

// The levels from `level` on, for streams x and y of that level (`bins`
// bins of `width` finest bins each), appended to out. Each level is summed
// into the next in the streams' own memory (fresh memory costs a page
// fault for every page, and zeroing).
void correlateLevels(Stream &x0, Stream &y0, bool same, int64_t bins, int64_t L, int64_t maxLag, int level,
                     std::vector<LagSums> &out) {
    Stream *x = &x0;
    Stream *y = same ? &x0 : &y0;
    int64_t width = int64_t{1} << level;
    // early[k]: the weight of x below bins - first - k; head[q-1]: that of
    // y below q.
    double early[33], head[33];
    for (; bins > 0; ++level) {
        const int64_t first = level == 0 ? 1 : L + 1;
        const int count = static_cast<int>(2 * L - first + 1);
        const double totalX = runningBelow(*x, bins - first, count, early);
        const double totalY = same ? totalX : runningBelow(*y, 0, 0, nullptr);
        headBelow(*y, static_cast<int>(2 * L), head);
        const std::vector<double> sums = products(*x, *y, first, 2 * L);
        for (int64_t q = first; q <= 2 * L; ++q) {
            if (q * width > maxLag || q >= bins) return;
            LagSums s;
            s.lag = q * width;
            s.products = sums[static_cast<size_t>(q)];
            s.early = early[q - first];
            s.late = totalY - head[q - 1];
            s.pairs = static_cast<double>(bins - q);
            out.push_back(s);
        }
        bins >>= 1;
        width <<= 1;
        coarsen(*x, bins, *x);
        if (!same) coarsen(*y, bins, *y);
    }
}

// One bin t of a level: sum[k] += x[t] y[t + first + k] for the lags k
// that still find a partner before the trace's end.
template <int N>
inline void tailDots(double xt, const double *y, int64_t t, int64_t bins, int64_t first, double *sum) {
    for (int k = 0; k < N && t + first + k < bins; ++k) sum[k] += xt * y[t + first + k];
}

// One pass over a level of a dense trace (y == x for the autocorrelation):
// sum[k] = the sum over t of x[t] y[t + first + k] for the N lags first ..
// first+N-1, runX[i] = x[0] + .. + x[bins - keep + i] for the last keep
// bins (all if there are fewer; none without runX),
// *totalY = the sum of y, and, with nx, the next level's bins nx[b] =
// x[2b] + x[2b+1] (ny likewise from y); nx may be x itself, as bin b is
// written after every read below 2b+2. Each sum runs over t in order,
// one bin after another, exactly as the photon-by-photon walk adds the
// same terms (the empty bins add zeros), so the two ways agree bit for bit.
// With Check, *valid is cleared if a count of x or y is negative or not
// finite: the check rides on the pass instead of reading the trace again.
// Two neighbouring lags share one SSE2 register, whose two lanes are
// rounded as two scalar additions would be; the registers hold the sums
// across the whole level.
template <int N, bool Check = false>
void denseLevel(const double *x, const double *y, int64_t bins, int64_t first, int64_t keep,
                double *sum, double *runX, double *totalY, double *nx, double *ny,
                bool *valid = nullptr) {
    static_assert(N % 2 == 0, "lags go in pairs");
    const bool same = x == y;
    const int64_t kept = std::max<int64_t>(0, bins - keep);
    const int64_t tail = std::min(kept, std::max<int64_t>(0, bins - first - N));
    __m128d acc[N / 2];
    for (int j = 0; j < N / 2; ++j) acc[j] = _mm_setzero_pd();
    double tx = 0.0, ty = 0.0;
    const __m128d zero = _mm_setzero_pd(), most = _mm_set1_pd(DBL_MAX);
    int good = 3;   // a bit per lane: integer registers, as the packed ones hold the sums
    bool bad = false;
    // Bins whose every lag still has its partner, in chunks. In a sparse
    // chunk the occupied bins of x are listed first and only they are
    // multiplied: an empty bin adds +0 (or -0) to sums that are never -0,
    // which leaves them as they are. Whether a chunk is sparse is judged
    // from the one before. Then, the chunk read, its pairs of bins make the
    // next level's, in place behind every later read.
    const int64_t mainEnd = tail & ~int64_t{1};
    constexpr int64_t chunk = 1024;
    int32_t occupied[chunk];
    bool sparse = true;
    for (int64_t c = 0; c < mainEnd; c += chunk) {
        const int64_t end = std::min(c + chunk, mainEnd);
        int64_t m = 0;
        for (int64_t t = c; t < end; t += 2) {
            const __m128d both = _mm_loadu_pd(x + t);
            if (Check) {
                // c >= 0 and c <= DBL_MAX, false for NaN.
                good &= _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(both, zero), _mm_cmple_pd(both, most)));
                if (!same) {
                    const __m128d w = _mm_loadu_pd(y + t);
                    good &= _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(w, zero), _mm_cmple_pd(w, most)));
                }
            }
            const int mask = _mm_movemask_pd(_mm_cmpneq_pd(both, zero));
            if (sparse) {
                // Branch-free: each bin is written, and kept if occupied.
                occupied[m] = static_cast<int32_t>(t - c);
                m += mask & 1;
                occupied[m] = static_cast<int32_t>(t + 1 - c);
                m += mask >> 1;
            } else {
                m += (mask & 1) + (mask >> 1);
                const __m128d v0 = _mm_unpacklo_pd(both, both), v1 = _mm_unpackhi_pd(both, both);
                const double *later = y + t + first;
                for (int j = 0; j < N / 2; ++j)
                    acc[j] = _mm_add_pd(acc[j], _mm_mul_pd(v0, _mm_loadu_pd(later + 2 * j)));
                for (int j = 0; j < N / 2; ++j)
                    acc[j] = _mm_add_pd(acc[j], _mm_mul_pd(v1, _mm_loadu_pd(later + 1 + 2 * j)));
                tx += _mm_cvtsd_f64(both);
                tx += x[t + 1];
            }
            if (!same) {
                ty += y[t];
                ty += y[t + 1];
            }
        }
        if (sparse) {
            for (int64_t i = 0; i < m; ++i) {
                const int64_t t = c + occupied[i];
                const double xt = x[t];
                const __m128d v = _mm_set1_pd(xt);
                const double *later = y + t + first;
                for (int j = 0; j < N / 2; ++j)
                    acc[j] = _mm_add_pd(acc[j], _mm_mul_pd(v, _mm_loadu_pd(later + 2 * j)));
                tx += xt;
            }
        }
        sparse = 2 * m < end - c;
        if (nx)
            for (int64_t t = c; t < end; t += 2) nx[t >> 1] = x[t] + x[t + 1];
        if (!same && ny)
            for (int64_t t = c; t < end; t += 2) ny[t >> 1] = y[t] + y[t + 1];
    }
    int64_t t = mainEnd;
    double part[N];
    for (int j = 0; j < N / 2; ++j) _mm_storeu_pd(part + 2 * j, acc[j]);
    // The rest, bin by bin: lags run out at the trace's end, and the last
    // 2L+1 running sums of x are kept.
    const int64_t pairs = bins >> 1;
    for (; t < bins; ++t) {
        const double xt = x[t];
        if (Check) bad |= !(xt >= 0.0 && xt <= DBL_MAX) || !(y[t] >= 0.0 && y[t] <= DBL_MAX);
        tailDots<N>(xt, y, t, bins, first, part);
        tx += xt;
        if (!same) ty += y[t];
        if ((t & 1) && (t >> 1) < pairs) {
            if (!same && ny) ny[t >> 1] = y[t - 1] + y[t];
            if (nx) nx[t >> 1] = x[t - 1] + xt;
        }
        if (runX && t >= kept) runX[t - kept] = tx;
    }
    for (int k = 0; k < N; ++k) sum[k] = part[k];
    *totalY = same ? tx : ty;
    if (Check && (bad || good != 3)) *valid = false;
}

// The sums of products alone, for lags beyond the first pass's registers.
template <int N>
void denseDots(const double *x, const double *y, int64_t bins, int64_t first, double *sum) {
    double totalY;
    denseLevel<N>(x, y, bins, first, 0, sum, nullptr, &totalY, nullptr, nullptr);
}

// One level of a dense trace (x == y for the autocorrelation), read bin by
// bin: all its lags first .. 2L at once, and the next level's bins into nx
// and ny (which may be x and y). False once the lags reach maxLag or the
// trace's end.
// With valid, the counts are checked on the way (denseLevel).
bool levelDense(const double *x, const double *y, int64_t bins, int64_t L, int64_t first,
                int64_t width, int64_t maxLag, double *nx, double *ny, std::vector<LagSums> &out,
                bool *valid = nullptr) {
    const int64_t count = 2 * L - first + 1;
    std::vector<double> sums(static_cast<size_t>(count), 0.0);
    std::vector<double> runX(static_cast<size_t>(2 * L + 1), 0.0);
    // The running sums of y up to each of its first 2L+1 bins, formed in
    // order as the sparse walk forms them; y may be overwritten below.
    std::vector<double> prefixY(static_cast<size_t>(2 * L + 2), 0.0);
    double ty = 0.0;
    for (int64_t t = 0; t < bins && t < 2 * L + 1; ++t) prefixY[static_cast<size_t>(t + 1)] = ty += y[t];
    double totalY = 0.0;
    double *sum = sums.data();
    double *run = runX.data();
    const int64_t keep = 2 * L + 1;
    if (count > 16) {
        // 32 lags: the later 16 in a pass of their own, before the first
        // pass may overwrite the level.
        denseDots<16>(x, y, bins, first + 16, sum + 16);
    }
    if (count == 8 && valid) {
        denseLevel<8, true>(x, y, bins, first, keep, sum, run, &totalY, nx, ny, valid);
    } else if (count == 8) {
        denseLevel<8>(x, y, bins, first, keep, sum, run, &totalY, nx, ny);
    } else if (valid) {
        denseLevel<16, true>(x, y, bins, first, keep, sum, run, &totalY, nx, ny, valid);
    } else {
        denseLevel<16>(x, y, bins, first, keep, sum, run, &totalY, nx, ny);
    }
    const int64_t tail = std::max<int64_t>(0, bins - 2 * L - 1);
    for (int64_t q = first; q <= 2 * L; ++q) {
        if (q * width > maxLag || q >= bins) return false;
        LagSums s;
        s.lag = q * width;
        s.products = sums[static_cast<size_t>(q - first)];
        s.early = runX[static_cast<size_t>(bins - q - 1 - tail)];
        s.late = totalY - prefixY[static_cast<size_t>(q)];
        s.pairs = static_cast<double>(bins - q);
        out.push_back(s);
    }
    return true;
}

// The levels after the first, from the level of `bins` bins of `width`
// finest bins each in x and y (x == y for the autocorrelation), each summed
// into the next in place.
void laterLevelsDense(double *x, double *y, int64_t bins, int64_t width, int64_t L, int64_t maxLag,
                      std::vector<LagSums> &out) {
    const bool same = x == y;
    for (; bins > 0; bins >>= 1, width <<= 1)
        if (!levelDense(x, y, bins, L, L + 1, width, maxLag, x, same ? nullptr : y, out)) break;
}

}  // namespace

std::vector<LagSums> correlate(Stream x, Stream y, bool same, int64_t bins, int lagsPerOctave,
                               int64_t maxLag) {
    return correlateInPlace(x, y, same, bins, lagsPerOctave, maxLag);
}

std::vector<LagSums> correlateInPlace(Stream &x, Stream &y, bool same, int64_t bins, int lagsPerOctave,
                                      int64_t maxLag) {
    std::vector<LagSums> out;
    correlateLevels(x, y, same, bins, lagsPerOctave, maxLag, 0, out);
    return out;
}

bool isDense(const double *counts, size_t n) {
    const size_t m = std::min<size_t>(n, 8192);
    size_t occupied = 0;
    for (size_t i = 0; i < m; ++i) occupied += counts[i] != 0.0;
    return occupied * 8 > m;
}

bool validCounts(const double *counts, size_t n) {
    bool bad = false;
    for (size_t i = 0; i < n; ++i) bad |= !(counts[i] >= 0.0 && counts[i] <= DBL_MAX);
    return !bad;
}

std::vector<LagSums> correlateDense(const double *x, const double *y, int64_t bins,
                                    int lagsPerOctave, int64_t maxLag, bool *valid) {
    std::vector<LagSums> out;
    if (valid) *valid = true;
    const bool same = x == y;
    const int64_t L = lagsPerOctave;
    WholeRest rest;
    if (correlateWholeCounts(x, y, bins, L, maxLag, out, &rest)) {
        // Whole counts (valid ones); levels whose sums outgrew 16 bits go
        // on in doubles.
        double *rx = rest.x.data();
        laterLevelsDense(rx, same ? rx : rest.y.data(), rest.bins, rest.width, L, maxLag, out);
        return out;
    }
    // The later levels in one buffer per trace, each summed in place from
    // the one before during its own pass.
    // (Left unset: each pass writes its bins before the next reads them.)
    const size_t half = static_cast<size_t>(bins >> 1);
    std::unique_ptr<double[]> xs(new double[half]), ys(same ? nullptr : new double[half]);
    double *nx = xs.get();
    double *ny = same ? nx : ys.get();
    if (levelDense(x, y, bins, L, 1, 1, maxLag, nx, same ? nullptr : ny, out, valid))
        laterLevelsDense(nx, ny, bins >> 1, 2, L, maxLag, out);
    return out;
}
