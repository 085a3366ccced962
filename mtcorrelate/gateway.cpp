// mtcorrelate: the sums behind a multiple-tau correlation.
//   R = mtcorrelate (x, y, L, maxLag)       count traces x and y (y = [] for x)
//   R = mtcorrelate (i, j, L, maxLag, M)    sorted bin indices 0 .. M-1 of
//                                           photons (j = [] for i)
//   [R, Gp] = mtcorrelate (..., M, K)       also G over K equal pieces
//                                           (M = [] for count traces)
//   [tau, G] = mtcorrelate (x, y, options)  velquor_correlate's usual call
// R has one row per lag: lag in bins, sum of products, earlier sum, later
// sum, pairs. velquor_correlate turns them into G.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "correlator.h"
#include "mexentry.h"
#include "mexhost.h"

namespace {

bool isRealDoubleVector(const mxArray *a) {
    return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a) &&
           mxGetNumberOfDimensions_730(a) == 2 && (mxGetM(a) <= 1 || mxGetN(a) <= 1);
}

// A real double scalar's value.
bool realScalar(const mxArray *a, double *value) {
    if (!mxIsDouble(a) || mxIsComplex(a) || mxIsSparse(a) || mxGetNumberOfElements(a) != 1) return false;
    *value = *static_cast<const double *>(mxGetData(a));
    return true;
}

bool wholeScalar(const mxArray *a, double lo, double *value) {
    double v = 0.0;
    if (!realScalar(a, &v) || !(v >= lo) || v != std::floor(v) || v > 9.0e15) return false;
    *value = v;
    return true;
}

// Ascending whole bin indices in [0, bins).
bool validBins(const mxArray *a, double bins) {
    const double *v = static_cast<const double *>(mxGetData(a));
    double previous = 0.0;
    for (size_t i = 0, n = mxGetNumberOfElements(a); i < n; ++i) {
        if (!(v[i] >= previous) || v[i] >= bins || v[i] != std::floor(v[i])) return false;
        previous = v[i];
    }
    return true;
}

mxArray *table(const std::vector<LagSums> &rows) {
    const size_t n = rows.size();
    mxArray *r = mxCreateDoubleMatrix(n, 5, mxREAL);
    double *p = static_cast<double *>(mxGetData(r));
    for (size_t i = 0; i < n; ++i) {
        p[i] = static_cast<double>(rows[i].lag);
        p[i + n] = rows[i].products;
        p[i + 2 * n] = rows[i].early;
        p[i + 3 * n] = rows[i].late;
        p[i + 4 * n] = rows[i].pairs;
    }
    return r;
}


double ratio(const LagSums &r) { return r.products * r.pairs / (r.early * r.late) - 1.0; }

// G of each of K equal pieces of the trace (a last partial piece is left
// out), on the lags of the whole; NaN where a piece is too short for a lag.
// rowsOf(first, count, maxLag) correlates the bins first .. first+count-1.
template <typename Correlate>
mxArray *pieces(Correlate rowsOf, int64_t bins, int64_t maxLag, size_t rows, int64_t K) {
    mxArray *g = mxCreateDoubleMatrix(rows, static_cast<size_t>(K), mxREAL);
    double *p = static_cast<double *>(mxGetData(g));
    const int64_t piece = bins / K;
    for (int64_t k = 0; k < K; ++k) {
        double *column = p + k * rows;
        for (size_t i = 0; i < rows; ++i) column[i] = NAN;
        if (piece < 2) continue;
        const std::vector<LagSums> r = rowsOf(k * piece, piece, std::min(maxLag, piece - 1));
        for (size_t i = 0; i < r.size() && i < rows; ++i) column[i] = ratio(r[i]);
    }
    return g;
}

// Whether a is the text `name` (a row of chars), without regard to case.
bool nameIs(const mxArray *a, const char *name) {
    const size_t n = std::strlen(name);
    if (!mxIsChar(a) || mxGetNumberOfDimensions(a) != 2 || mxGetM(a) != 1 || mxGetN(a) != n) return false;
    const mxChar *c = mxGetChars(a);
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned long>(c[i]) > 127 ||   // not ASCII (negative where mxChar is signed)
            std::tolower(static_cast<int>(c[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// velquor_correlate's options (its name-value pairs, in a cell) where they
// are those of its usual call on counts: BinTime a double > 0, Timestamps
// absent or false, LagsPerOctave 8 or 16, MaxLag > 0 or empty, Segments a
// whole number of at least 1 (checked there even where unused); Duration,
// never read for counts, is not read here either. maxLag is -1 for its
// default. False for anything else, which that function reads itself.
struct UsualOptions {
    double dt = -1.0;
    double L = 8.0;
    double maxLag = -1.0;
};

bool usualOptions(const mxArray *cell, UsualOptions *o) {
    const size_t n = mxGetNumberOfElements(cell);
    if (n % 2 != 0) return false;
    for (size_t i = 0; i < n; i += 2) {
        const mxArray *name = mxGetCell(cell, i);
        const mxArray *value = mxGetCell(cell, i + 1);
        if (!name || !value) return false;
        double v = 0.0;
        if (nameIs(name, "BinTime")) {
            if (!realScalar(value, &v) || !(v > 0.0 && v < HUGE_VAL)) return false;
            o->dt = v;
        } else if (nameIs(name, "Timestamps")) {
            const bool no = mxIsLogical(value) && mxGetNumberOfElements(value) == 1 ? !*mxGetLogicals(value)
                                                                                     : realScalar(value, &v) && v == 0.0;
            if (!no) return false;
        } else if (nameIs(name, "LagsPerOctave")) {
            if (!realScalar(value, &v) || (v != 8.0 && v != 16.0)) return false;
            o->L = v;
        } else if (nameIs(name, "MaxLag")) {
            if (mxIsDouble(value) && mxGetNumberOfElements(value) == 0) {
                o->maxLag = -1.0;
            } else {
                if (!realScalar(value, &v) || !(v > 0.0)) return false;
                o->maxLag = v;
            }
        } else if (nameIs(name, "Segments")) {
            if (!realScalar(value, &v) || !(v > 0.0 && v < HUGE_VAL) || v != std::floor(v)) return false;
        } else if (!nameIs(name, "Duration")) {
            return false;
        }
    }
    return o->dt > 0.0;
}

// [tau, G] = mtcorrelate (x, y, options): velquor_correlate's usual call on
// count traces in one go, G and tau formed as that function forms them
// from R; both empty where the call is not the usual one or a count is
// bad, for that function to read, check and word.
void usualCall(int nlhs, mxArray *plhs[], const mxArray *prhs[]) {
    const mxArray *x = prhs[0];
    const mxArray *y = prhs[1];
    UsualOptions o;
    const bool same = mxIsDouble(y) && !mxIsComplex(y) && !mxIsSparse(y) && mxGetNumberOfElements(y) == 0;
    const size_t n = mxGetNumberOfElements(x);
    bool usual = usualOptions(prhs[2], &o) && isRealDoubleVector(x) && n >= 2 &&
                 (same || (isRealDoubleVector(y) && mxGetNumberOfElements(y) == n));
    std::vector<LagSums> rows;
    bool outOfMemory = false;
    if (usual) {
        try {
            const double bins = static_cast<double>(n);
            const double maxLag = o.maxLag < 0.0 ? std::max(1.0, std::floor(bins / 20.0))
                                                 : std::max(1.0, std::min(std::floor(o.maxLag / o.dt + 1e-9), bins - 1.0));
            const double *xv = static_cast<const double *>(mxGetData(x));
            const double *yv = same ? xv : static_cast<const double *>(mxGetData(y));
            const int octave = static_cast<int>(o.L);
            const int64_t most = static_cast<int64_t>(maxLag);
            if (isDense(xv, n) || (!same && isDense(yv, n))) {
                rows = correlateDense(xv, yv, static_cast<int64_t>(n), octave, most, &usual);
            } else {
                Stream sx, sy;
                usual = streamFromCounts(xv, n, &sx) && (same || streamFromCounts(yv, n, &sy));
                if (usual) rows = correlate(std::move(sx), std::move(sy), same, static_cast<int64_t>(n), octave, most);
            }
        } catch (const std::bad_alloc &) {
            outOfMemory = true;
        }
    }
    if (outOfMemory) mexErrMsgIdAndTxt("velquor:mtcorrelate:memory", "Out of memory.");
    const size_t m = usual ? rows.size() : 0;
    plhs[0] = mxCreateDoubleMatrix(m, 1, mxREAL);
    double *tau = static_cast<double *>(mxGetData(plhs[0]));
    for (size_t i = 0; i < m; ++i) tau[i] = static_cast<double>(rows[i].lag) * o.dt;
    if (nlhs < 2) return;
    plhs[1] = mxCreateDoubleMatrix(m, 1, mxREAL);
    double *G = static_cast<double *>(mxGetData(plhs[1]));
    for (size_t i = 0; i < m; ++i) G[i] = ratio(rows[i]);
}

}  // namespace

MEX_ENTRY_POINT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    if (nlhs > 2) mexErrMsgIdAndTxt("velquor:mtcorrelate:outputs", "Too many output arguments.");
    if (nrhs == 3 && mxIsCell(prhs[2])) {
        usualCall(nlhs, plhs, prhs);
        return;
    }
    if (nrhs < 4 || nrhs > 6) mexErrMsgIdAndTxt("velquor:mtcorrelate:inputs", "Invalid number of inputs.");
    const bool timestamps = nrhs >= 5 && mxGetNumberOfElements(prhs[4]) != 0;
    const mxArray *x = prhs[0];
    const mxArray *y = prhs[1];
    const bool same = mxGetNumberOfElements(y) == 0;
    if (!isRealDoubleVector(x) || (!same && !isRealDoubleVector(y)))
        mexErrMsgIdAndTxt("velquor:mtcorrelate:data", "Real double vectors expected.");
    double L = 0, maxLag = 0, bins = 0, K = 0;
    if (!wholeScalar(prhs[2], 1, &L) || (L != 8 && L != 16))
        mexErrMsgIdAndTxt("velquor:mtcorrelate:octave", "8 or 16 lags per octave expected.");
    if (!wholeScalar(prhs[3], 1, &maxLag))
        mexErrMsgIdAndTxt("velquor:mtcorrelate:maxlag", "A whole maximal lag of at least 1 expected.");
    if (nrhs == 6 && !wholeScalar(prhs[5], 1, &K))
        mexErrMsgIdAndTxt("velquor:mtcorrelate:pieces", "A whole number of pieces of at least 1 expected.");
    if (nlhs == 2 && K == 0)
        mexErrMsgIdAndTxt("velquor:mtcorrelate:pieces", "A number of pieces is needed for the second output.");
    if (timestamps) {
        if (!wholeScalar(prhs[4], 0, &bins))
            mexErrMsgIdAndTxt("velquor:mtcorrelate:bins", "A whole number of bins expected.");
        if (!validBins(x, bins) || (!same && !validBins(y, bins)))
            mexErrMsgIdAndTxt("velquor:mtcorrelate:data", "Ascending whole bin indices below the number of bins expected.");
    } else {
        bins = static_cast<double>(mxGetNumberOfElements(x));
        if (!same && mxGetNumberOfElements(y) != mxGetNumberOfElements(x))
            mexErrMsgIdAndTxt("velquor:mtcorrelate:data", "Traces of the same length expected.");
    }

    // Host errors are raised outside the handler, so that no C++ object is
    // left half-unwound by the host's own exception.
    bool outOfMemory = false;
    bool badCounts = false;
    try {
        const double *xv = static_cast<const double *>(mxGetData(x));
        const double *yv = same ? xv : static_cast<const double *>(mxGetData(y));
        const size_t nx = mxGetNumberOfElements(x);
        const size_t ny = same ? nx : mxGetNumberOfElements(y);
        const int64_t n = static_cast<int64_t>(bins);
        const int octave = static_cast<int>(L);
        const int64_t most = static_cast<int64_t>(maxLag);
        const int64_t K64 = static_cast<int64_t>(K);
        // Count traces with counts in many bins are read in place; sparse
        // ones, and photons, as streams of their occupied bins.
        const bool dense = !timestamps && (isDense(xv, nx) || (!same && isDense(yv, ny)));
        if (dense) {
            bool valid = true;
            const std::vector<LagSums> rows = correlateDense(xv, yv, n, octave, most, &valid);
            badCounts = !valid;
            if (!badCounts) {
                plhs[0] = table(rows);
                auto rowsOf = [&](int64_t first, int64_t count, int64_t lag) {
                    return correlateDense(xv + first, yv + first, count, octave, lag);
                };
                if (nlhs == 2) plhs[1] = pieces(rowsOf, n, most, rows.size(), K64);
            }
        } else {
            Stream sx, sy;
            if (timestamps) {
                sx = streamFromSortedBins(xv, nx);
                if (!same) sy = streamFromSortedBins(yv, ny);
            } else {
                badCounts = !streamFromCounts(xv, nx, &sx) || (!same && !streamFromCounts(yv, ny, &sy));
            }
            if (!badCounts) {
                // The streams are kept for the pieces, given up otherwise.
                const std::vector<LagSums> rows =
                    nlhs == 2 ? correlate(sx, sy, same, n, octave, most)
                              : correlate(std::move(sx), std::move(sy), same, n, octave, most);
                plhs[0] = table(rows);
                auto rowsOf = [&](int64_t first, int64_t count, int64_t lag) {
                    Stream yk;
                    if (!same) yk = slice(sy, first, count);
                    return correlate(slice(sx, first, count), std::move(yk), same, count, octave, lag);
                };
                if (nlhs == 2) plhs[1] = pieces(rowsOf, n, most, rows.size(), K64);
            }
        }
    } catch (const std::bad_alloc &) {
        outOfMemory = true;
    }
    if (outOfMemory) mexErrMsgIdAndTxt("velquor:mtcorrelate:memory", "Out of memory.");
    if (badCounts) mexErrMsgIdAndTxt("velquor:mtcorrelate:data", "Finite nonnegative counts expected.");
}
