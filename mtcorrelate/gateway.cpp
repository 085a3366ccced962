// mtcorrelate: the sums behind a multiple-tau correlation.
//   R = mtcorrelate (x, y, L, maxLag)       count traces x and y (y = [] for x)
//   R = mtcorrelate (i, j, L, maxLag, M)    sorted bin indices 0 .. M-1 of
//                                           photons (j = [] for i)
// R has one row per lag: lag in bins, sum of products, earlier sum, later
// sum, pairs. velquor_correlate turns them into G.
#include <stddef.h>
#include <stdint.h>

#include <cmath>
#include <new>
#include <vector>

#include "correlator.h"
#include "mexentry.h"
#include "mexhost.h"

namespace {

bool isRealDoubleVector(const mxArray *a) {
    return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a) &&
           mxGetNumberOfDimensions_730(a) == 2 && (mxGetM(a) <= 1 || mxGetN(a) <= 1);
}

bool wholeScalar(const mxArray *a, double lo, double *value) {
    if (!mxIsDouble(a) || mxIsComplex(a) || mxIsSparse(a) || mxGetNumberOfElements(a) != 1)
        return false;
    const double v = *static_cast<const double *>(mxGetData(a));
    if (!(v >= lo) || v != std::floor(v) || v > 9.0e15) return false;
    *value = v;
    return true;
}

// Finite counts of the trace.
bool validCounts(const mxArray *a) {
    const double *v = static_cast<const double *>(mxGetData(a));
    for (size_t i = 0, n = mxGetNumberOfElements(a); i < n; ++i)
        if (!std::isfinite(v[i])) return false;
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

}  // namespace

MEX_ENTRY_POINT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    if (nrhs != 4 && nrhs != 5) mexErrMsgIdAndTxt("velquor:mtcorrelate:inputs", "Invalid number of inputs.");
    if (nlhs > 1) mexErrMsgIdAndTxt("velquor:mtcorrelate:outputs", "Too many output arguments.");
    const bool timestamps = nrhs == 5;
    const mxArray *x = prhs[0];
    const mxArray *y = prhs[1];
    const bool same = mxGetNumberOfElements(y) == 0;
    if (!isRealDoubleVector(x) || (!same && !isRealDoubleVector(y)))
        mexErrMsgIdAndTxt("velquor:mtcorrelate:data", "Real double vectors expected.");
    double L = 0, maxLag = 0, bins = 0;
    if (!wholeScalar(prhs[2], 1, &L) || (L != 8 && L != 16))
        mexErrMsgIdAndTxt("velquor:mtcorrelate:octave", "8 or 16 lags per octave expected.");
    if (!wholeScalar(prhs[3], 1, &maxLag))
        mexErrMsgIdAndTxt("velquor:mtcorrelate:maxlag", "A whole maximal lag of at least 1 expected.");
    if (timestamps) {
        if (!wholeScalar(prhs[4], 0, &bins))
            mexErrMsgIdAndTxt("velquor:mtcorrelate:bins", "A whole number of bins expected.");
        if (!validBins(x, bins) || (!same && !validBins(y, bins)))
            mexErrMsgIdAndTxt("velquor:mtcorrelate:data", "Ascending whole bin indices below the number of bins expected.");
    } else {
        bins = static_cast<double>(mxGetNumberOfElements(x));
        if (!same && mxGetNumberOfElements(y) != mxGetNumberOfElements(x))
            mexErrMsgIdAndTxt("velquor:mtcorrelate:data", "Traces of the same length expected.");
        if (!validCounts(x) || (!same && !validCounts(y)))
            mexErrMsgIdAndTxt("velquor:mtcorrelate:data", "Finite counts expected.");
    }

    bool outOfMemory = false;
    try {
        const double *xv = static_cast<const double *>(mxGetData(x));
        const double *yv = same ? xv : static_cast<const double *>(mxGetData(y));
        const size_t nx = mxGetNumberOfElements(x);
        const size_t ny = same ? nx : mxGetNumberOfElements(y);
        const Stream sx = timestamps ? streamFromSortedBins(xv, nx) : streamFromCounts(xv, nx);
        Stream sy;
        if (!same) sy = timestamps ? streamFromSortedBins(yv, ny) : streamFromCounts(yv, ny);
        const std::vector<LagSums> rows =
            correlate(sx, sy, same, static_cast<int64_t>(bins), static_cast<int>(L),
                      static_cast<int64_t>(maxLag));
        plhs[0] = table(rows);
    } catch (const std::bad_alloc &) {
        outOfMemory = true;  // the host's error is raised outside the handler
    }
    if (outOfMemory) mexErrMsgIdAndTxt("velquor:mtcorrelate:memory", "Out of memory.");
}
