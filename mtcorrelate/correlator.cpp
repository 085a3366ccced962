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

bool streamFromCounts(const double *counts, size_t n, Stream *s) {
    // Photon traces are mostly +0.0: blocks of eight whose bits are all
    // zero are skipped with one test. The others are gathered without
    // branches (a -0.0 lands there too, and is dropped as zero), which
    // keeps dense traces, where every other bin holds a count, as fast.
    const size_t block = 8;
    bool bad = false;
    // Room for every bin up front: the pages that stay unused are never
    // touched, and growing would copy the stream again and again.
    s->bin.reserve(n);
    s->weight.reserve(n);
    int64_t bins[block];
    double weights[block];
    for (size_t i = 0; i < n; i += block) {
        const size_t m = std::min(block, n - i);
        uint64_t any = 0;
        for (size_t j = 0; j < m; ++j) {
            uint64_t bits;
            std::memcpy(&bits, counts + i + j, sizeof bits);
            any |= bits;
        }
        if (any == 0) continue;
        size_t k = 0;
        for (size_t j = 0; j < m; ++j) {
            const double c = counts[i + j];
            bad |= !(c >= 0.0 && c <= DBL_MAX);   // negative, infinite or NaN
            bins[k] = static_cast<int64_t>(i + j);
            weights[k] = c;
            k += c != 0.0;
        }
        s->bin.insert(s->bin.end(), bins, bins + k);
        s->weight.insert(s->weight.end(), weights, weights + k);
    }
    return !bad;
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

std::vector<double> runningSums(const Stream &s) {
    std::vector<double> r(s.weight.size());
    double total = 0.0;
    for (size_t i = 0; i < r.size(); ++i) r[i] = total += s.weight[i];
    return r;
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
// which has coarseBins bins; a last odd bin is dropped.
Stream coarsen(const Stream &s, int64_t coarseBins) {
    Stream c;
    c.bin.reserve(s.bin.size());
    c.weight.reserve(s.bin.size());
    for (size_t i = 0; i < s.bin.size(); ++i) {
        const int64_t b = s.bin[i] >> 1;
        if (b >= coarseBins) break;
        if (!c.bin.empty() && c.bin.back() == b) {
            c.weight.back() += s.weight[i];
        } else {
            c.bin.push_back(b);
            c.weight.push_back(s.weight[i]);
        }
    }
    return c;
}

}  // namespace

std::vector<LagSums> correlate(const Stream &x0, const Stream &y0, bool same, int64_t bins,
                               int lagsPerOctave, int64_t maxLag) {
    std::vector<LagSums> out;
    // Level 0 reads the given streams; each later level its own sums.
    Stream xl, yl;
    const Stream *x = &x0;
    const Stream *y = same ? &x0 : &y0;
    const int64_t L = lagsPerOctave;
    int64_t width = 1;
    for (int level = 0; bins > 0; ++level) {
        const std::vector<double> rx = runningSums(*x);
        const std::vector<double> ry = same ? rx : runningSums(*y);
        const double totalY = ry.empty() ? 0.0 : ry.back();
        const int64_t first = level == 0 ? 1 : L + 1;
        const std::vector<double> sums = products(*x, *y, first, 2 * L);
        for (int64_t q = first; q <= 2 * L; ++q) {
            if (q * width > maxLag || q >= bins) return out;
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
        xl = coarsen(*x, bins);
        x = &xl;
        if (same) {
            y = x;
        } else {
            yl = coarsen(*y, bins);
            y = &yl;
        }
    }
    return out;
}
