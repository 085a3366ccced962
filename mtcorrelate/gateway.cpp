// mtcorrelate: the sums behind a multiple-tau correlation.
//   R = mtcorrelate (x, y, L, maxLag)       count traces x and y (y = [] for x)
//   R = mtcorrelate (i, j, L, maxLag, M)    sorted bin indices 0 .. M-1 of
//                                           photons (j = [] for i)
//   [R, Gp] = mtcorrelate (..., M, K)       also G over K equal pieces
//                                           (M = [] for count traces)
// R has one row per lag: lag in bins, sum of products, earlier sum, later
// sum, pairs, and G formed from them. velquor_correlate reads and checks
// its options and hands plain numbers on.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <cmath>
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

// The correlation of one lag's sums: the mean product over the product of
// the means of the earlier and of the later members of the pairs, less one.
double ratio(const LagSums &r) { return r.products * r.pairs / (r.early * r.late) - 1.0; }

// A call's results, in module state until they are copied to its outputs:
// the host may end the call with a long jump from any of its operations,
// which runs no destructor, so no local owns memory while the host is
// called. The rows of the whole trace, and G of the pieces (rows by K).
std::vector<LagSums> wholeRows;
std::vector<double> pieceG;
// The streams of a sparse trace, whose memory is kept for the next call
// unless it is large (clearStream).
Stream streamX, streamY;

// G of each of K equal pieces of the trace (a last partial piece is left
// out), on the lags of the whole, into pieceG; NaN where a piece is too
// short for a lag. rowsOf(first, count, maxLag) correlates the bins
// first .. first+count-1.
template <typename Correlate>
void pieces(Correlate rowsOf, int64_t bins, int64_t maxLag, size_t rows, int64_t K) {
    pieceG.assign(rows * static_cast<size_t>(K), NAN);
    const int64_t piece = bins / K;
    if (piece < 2) return;
    for (int64_t k = 0; k < K; ++k) {
        double *column = pieceG.data() + k * rows;
        const std::vector<LagSums> r = rowsOf(k * piece, piece, std::min(maxLag, piece - 1));
        for (size_t i = 0; i < r.size() && i < rows; ++i) column[i] = ratio(r[i]);
    }
}

// The outputs, from the module's results.
mxArray *table() {
    const size_t n = wholeRows.size();
    mxArray *r = mxCreateDoubleMatrix_730(n, 6, mxREAL);
    double *p = static_cast<double *>(mxGetData(r));
    for (size_t i = 0; i < n; ++i) {
        const LagSums &row = wholeRows[i];
        p[i] = static_cast<double>(row.lag);
        p[i + n] = row.products;
        p[i + 2 * n] = row.early;
        p[i + 3 * n] = row.late;
        p[i + 4 * n] = row.pairs;
        p[i + 5 * n] = ratio(row);
    }
    return r;
}

mxArray *pieceTable(size_t K) {
    mxArray *g = mxCreateDoubleMatrix_730(wholeRows.size(), K, mxREAL);
    if (!pieceG.empty()) std::copy(pieceG.begin(), pieceG.end(), static_cast<double *>(mxGetData(g)));
    return g;
}

}  // namespace

MEX_ENTRY_POINT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    if (nlhs > 2) mexErrMsgIdAndTxt("velquor:mtcorrelate:outputs", "Too many output arguments.");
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

    // The data, read from the host before the correlation; the host is not
    // called again until the results are in module state and the locals
    // are gone. Host errors are raised outside the handler, so that no C++
    // object is left half-unwound by the host's own exception.
    const double *xv = static_cast<const double *>(mxGetData(x));
    const double *yv = same ? xv : static_cast<const double *>(mxGetData(y));
    const size_t nx = mxGetNumberOfElements(x);
    const size_t ny = same ? nx : mxGetNumberOfElements(y);
    bool outOfMemory = false;
    bool badCounts = false;
    try {
        wholeRows.clear();
        pieceG.clear();
        const int64_t n = static_cast<int64_t>(bins);
        const int octave = static_cast<int>(L);
        const int64_t most = static_cast<int64_t>(maxLag);
        const int64_t K64 = static_cast<int64_t>(K);
        // Count traces with counts in many bins are read in place; sparse
        // ones, and photons, as streams of their occupied bins.
        const bool dense = !timestamps && (isDense(xv, nx) || (!same && isDense(yv, ny)));
        if (dense) {
            bool valid = true;
            wholeRows = correlateDense(xv, yv, n, octave, most, &valid);
            badCounts = !valid;
            auto rowsOf = [&](int64_t first, int64_t count, int64_t lag) {
                return correlateDense(xv + first, yv + first, count, octave, lag);
            };
            if (!badCounts && nlhs == 2) pieces(rowsOf, n, most, wholeRows.size(), K64);
        } else {
            Stream &sx = streamX, &sy = streamY;
            clearStream(sx);
            clearStream(sy);
            if (timestamps) {
                streamFromSortedBins(xv, nx, &sx);
                if (!same) streamFromSortedBins(yv, ny, &sy);
            } else {
                badCounts = !streamFromCounts(xv, nx, &sx) || (!same && !streamFromCounts(yv, ny, &sy));
            }
            if (!badCounts) {
                // The pieces need the streams as they are; the whole trace
                // is otherwise correlated in them.
                if (nlhs == 2) {
                    Stream cx = sx, cy = sy;
                    wholeRows = correlateInPlace(cx, cy, same, n, octave, most);
                } else {
                    wholeRows = correlateInPlace(sx, sy, same, n, octave, most);
                }
                auto rowsOf = [&](int64_t first, int64_t count, int64_t lag) {
                    Stream yk;
                    if (!same) yk = slice(sy, first, count);
                    return correlate(slice(sx, first, count), std::move(yk), same, count, octave, lag);
                };
                if (nlhs == 2) pieces(rowsOf, n, most, wholeRows.size(), K64);
            }
        }
    } catch (const std::bad_alloc &) {
        outOfMemory = true;
    }
    clearStream(streamX);
    clearStream(streamY);
    if (outOfMemory) mexErrMsgIdAndTxt("velquor:mtcorrelate:memory", "Out of memory.");
    if (badCounts) mexErrMsgIdAndTxt("velquor:mtcorrelate:data", "Finite nonnegative counts expected.");
    plhs[0] = table();
    if (nlhs == 2) plhs[1] = pieceTable(static_cast<size_t>(K));
}
