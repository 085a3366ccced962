#include "correlator.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

Stream streamFromSortedBins(const double *bins, size_t n) {
    Stream s;
    s.bin.reserve(n);
    s.weight.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const int64_t b = static_cast<int64_t>(bins[i]);
        if (!s.bin.empty() && s.bin.back() == b) {
            s.weight.back() += 1.0;
        } else {
            s.bin.push_back(b);
            s.weight.push_back(1.0);
        }
    }
    return s;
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

// Appends the nonzero counts of bins first .. first+m-1 without branches
// (a -0.0 is dropped as zero); false if one is negative or not finite.
bool gather(const double *counts, size_t first, size_t m, Stream *s) {
    int64_t bins[32];
    double weights[32];
    bool bad = false;
    size_t k = 0;
    for (size_t j = 0; j < m; ++j) {
        const double c = counts[first + j];
        bad |= !(c >= 0.0 && c <= DBL_MAX);   // negative, infinite or NaN
        bins[k] = static_cast<int64_t>(first + j);
        weights[k] = c;
        k += c != 0.0;
    }
    s->bin.insert(s->bin.end(), bins, bins + k);
    s->weight.insert(s->weight.end(), weights, weights + k);
    return !bad;
}

}  // namespace

bool streamFromCounts(const double *counts, size_t n, Stream *s) {
    // Photon traces are mostly +0.0: blocks of 32 whose bits are all zero
    // are skipped with one test, the others gathered without branches,
    // which keeps dense traces, with a count in every other bin, as fast.
    // Room for every bin up front: the pages that stay unused are never
    // touched, and growing would copy the stream again and again.
    s->bin.reserve(n);
    s->weight.reserve(n);
    bool ok = true;
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        if (!allZero<32>(counts + i)) ok &= gather(counts, i, 32, s);
    if (i < n) ok &= gather(counts, i, n - i, s);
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

// Sum of the weights of the bins below `limit`, from the running sums.
double weightBelow(const Stream &s, const std::vector<double> &running, int64_t limit) {
    const size_t k = std::lower_bound(s.bin.begin(), s.bin.end(), limit) - s.bin.begin();
    return k == 0 ? 0.0 : running[k - 1];
}

// Running sums of the weights, into r (whose memory is reused: fresh
// large blocks cost a page fault for every page).
void runningSums(const Stream &s, std::vector<double> &r) {
    r.resize(s.weight.size());
    double total = 0.0;
    for (size_t i = 0; i < r.size(); ++i) r[i] = total += s.weight[i];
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
// bins of `width` finest bins each), appended to out.
void correlateLevels(const Stream &x0, const Stream &y0, bool same, int64_t bins, int64_t L,
                     int64_t maxLag, int level, std::vector<LagSums> &out) {
    // The given streams for the first level, then their sums, level by
    // level in the same memory.
    Stream xl, yl;
    const Stream *x = &x0;
    const Stream *y = same ? &x0 : &y0;
    std::vector<double> rx, ryOwn;
    int64_t width = int64_t{1} << level;
    for (; bins > 0; ++level) {
        runningSums(*x, rx);
        if (!same) runningSums(*y, ryOwn);
        const std::vector<double> &ry = same ? rx : ryOwn;
        const double totalY = ry.empty() ? 0.0 : ry.back();
        const int64_t first = level == 0 ? 1 : L + 1;
        const std::vector<double> sums = products(*x, *y, first, 2 * L);
        for (int64_t q = first; q <= 2 * L; ++q) {
            if (q * width > maxLag || q >= bins) return;
            LagSums s;
            s.lag = q * width;
            s.products = sums[static_cast<size_t>(q)];
            s.early = weightBelow(*x, rx, bins - q);
            s.late = totalY - weightBelow(*y, ry, q);
            s.pairs = static_cast<double>(bins - q);
            out.push_back(s);
        }
        bins >>= 1;
        width <<= 1;
        coarsen(*x, bins, xl);
        x = &xl;
        if (same) {
            y = x;
        } else {
            coarsen(*y, bins, yl);
            y = &yl;
        }
    }
}

// sum[k] += x[t] y[t + first + k] over the bins t of x, for k < N and
// only while t + first + k < bins: N running sums that stay in registers.
template <int N>
void shiftedDots(const double *x, const double *y, int64_t bins, int64_t first, double *sum) {
    double acc[N];
    for (int k = 0; k < N; ++k) acc[k] = sum[k];
    for (int64_t t = 0; t < bins; ++t) {
        const double xt = x[t];
        const double *later = y + t + first;
        if (t + first + N <= bins) {
            for (int k = 0; k < N; ++k) acc[k] += xt * later[k];
        } else {
            for (int k = 0; k < N && t + first + k < bins; ++k) acc[k] += xt * later[k];
        }
    }
    for (int k = 0; k < N; ++k) sum[k] = acc[k];
}

// One level of a dense trace (x == y for the autocorrelation), read bin by
// bin: all its lags first .. 2L at once. The sums take their terms in the
// same order as the photon-by-photon walk of correlateLevels (the empty
// bins add zeros), so the two give the same result. False once the lags
// reach maxLag or the trace's end.
bool levelDense(const double *x, const double *y, int64_t bins, int64_t L, int64_t first,
                int64_t width, int64_t maxLag, std::vector<LagSums> &out) {
    const int64_t count = 2 * L - first + 1;
    std::vector<double> sums(static_cast<size_t>(count), 0.0);
    switch (count) {
        case 8: shiftedDots<8>(x, y, bins, first, sums.data()); break;
        case 16: shiftedDots<16>(x, y, bins, first, sums.data()); break;
        default: shiftedDots<32>(x, y, bins, first, sums.data()); break;
    }
    // Running sums as the sparse walk forms them, in order over the whole
    // trace: of x up to each of its last 2L+1 bins, of y up to each of its
    // first 2L+1.
    const int64_t tail = std::max<int64_t>(0, bins - 2 * L - 1);
    std::vector<double> runX(static_cast<size_t>(2 * L + 1), 0.0);
    std::vector<double> prefixY(static_cast<size_t>(2 * L + 2), 0.0);
    double tx = 0.0, ty = 0.0;
    for (int64_t t = 0; t < bins; ++t) {
        tx += x[t];
        ty += y[t];
        if (t >= tail) runX[static_cast<size_t>(t - tail)] = tx;
        if (t < 2 * L + 1) prefixY[static_cast<size_t>(t + 1)] = ty;
    }
    for (int64_t q = first; q <= 2 * L; ++q) {
        if (q * width > maxLag || q >= bins) return false;
        LagSums s;
        s.lag = q * width;
        s.products = sums[static_cast<size_t>(q - first)];
        s.early = runX[static_cast<size_t>(bins - q - 1 - tail)];
        s.late = ty - prefixY[static_cast<size_t>(q)];
        s.pairs = static_cast<double>(bins - q);
        out.push_back(s);
    }
    return true;
}

// Bins 2b and 2b+1 of `from` summed into bin b of `to` (which may be
// `from` itself), for the `bins` bins of the next level.
void pairUp(const double *from, double *to, int64_t bins) {
    for (int64_t b = 0; b < bins; ++b) to[b] = from[2 * b] + from[2 * b + 1];
}

}  // namespace

std::vector<LagSums> correlate(const Stream &x0, const Stream &y0, bool same, int64_t bins,
                               int lagsPerOctave, int64_t maxLag) {
    std::vector<LagSums> out;
    correlateLevels(x0, y0, same, bins, lagsPerOctave, maxLag, 0, out);
    return out;
}

bool isDense(const double *counts, size_t n) {
    const size_t m = std::min<size_t>(n, 65536);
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
                                    int lagsPerOctave, int64_t maxLag) {
    std::vector<LagSums> out;
    const bool same = x == y;
    const int64_t L = lagsPerOctave;
    if (!levelDense(x, y, bins, L, 1, 1, maxLag, out)) return out;
    // The later levels in one buffer per trace, each summed in place from
    // the one before.
    bins >>= 1;
    std::vector<double> xs(static_cast<size_t>(bins)), ys;
    pairUp(x, xs.data(), bins);
    if (!same) {
        ys.resize(static_cast<size_t>(bins));
        pairUp(y, ys.data(), bins);
    }
    for (int64_t width = 2; bins > 0; width <<= 1) {
        const double *yl = same ? xs.data() : ys.data();
        if (!levelDense(xs.data(), yl, bins, L, L + 1, width, maxLag, out)) break;
        bins >>= 1;
        pairUp(xs.data(), xs.data(), bins);
        if (!same) pairUp(ys.data(), ys.data(), bins);
    }
    return out;
}
