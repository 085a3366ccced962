#include "correlator.h"

#include <algorithm>

Stream streamFromSortedBins(const double *bins, size_t n) {
    Stream s;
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

Stream streamFromCounts(const double *counts, size_t n) {
    Stream s;
    for (size_t i = 0; i < n; ++i) {
        if (counts[i] != 0.0) {
            s.bin.push_back(static_cast<int64_t>(i));
            s.weight.push_back(counts[i]);
        }
    }
    return s;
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

// Sum over i of x(i) y(i + q), for the i with i + q < bins.
double products(const Stream &x, const Stream &y, int64_t q, int64_t bins) {
    double sum = 0.0;
    size_t j = 0;
    const size_t ny = y.bin.size();
    for (size_t i = 0; i < x.bin.size(); ++i) {
        const int64_t want = x.bin[i] + q;
        if (want >= bins) break;
        while (j < ny && y.bin[j] < want) ++j;
        if (j == ny) break;
        if (y.bin[j] == want) sum += x.weight[i] * y.weight[j];
    }
    return sum;
}

// Pairs of neighbouring bins summed into one; a last odd bin is dropped.
void coarsen(Stream &s, int64_t coarseBins) {
    size_t out = 0;
    for (size_t i = 0; i < s.bin.size(); ++i) {
        const int64_t b = s.bin[i] >> 1;
        if (b >= coarseBins) break;
        if (out > 0 && s.bin[out - 1] == b) {
            s.weight[out - 1] += s.weight[i];
        } else {
            s.bin[out] = b;
            s.weight[out] = s.weight[i];
            ++out;
        }
    }
    s.bin.resize(out);
    s.weight.resize(out);
}

}  // namespace

std::vector<LagSums> correlate(const Stream &x0, const Stream &y0, bool same, int64_t bins,
                               int lagsPerOctave, int64_t maxLag) {
    std::vector<LagSums> out;
    Stream x = x0;
    Stream y;
    if (!same) y = y0;
    const int64_t L = lagsPerOctave;
    int64_t width = 1;
    for (int level = 0; bins > 0; ++level) {
        const Stream &yl = same ? x : y;
        const std::vector<double> rx = runningSums(x);
        const std::vector<double> ry = same ? rx : runningSums(yl);
        const double totalY = ry.empty() ? 0.0 : ry.back();
        const int64_t first = level == 0 ? 1 : L + 1;
        for (int64_t q = first; q <= 2 * L; ++q) {
            if (q * width > maxLag || q >= bins) return out;
            LagSums s;
            s.lag = q * width;
            s.products = products(x, yl, q, bins);
            s.early = weightBelow(x, rx, bins - q);
            s.late = totalY - weightBelow(yl, ry, q);
            s.pairs = static_cast<double>(bins - q);
            out.push_back(s);
        }
        bins >>= 1;
        width <<= 1;
        coarsen(x, bins);
        if (!same) coarsen(y, bins);
    }
    return out;
}
