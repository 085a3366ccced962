// poisdraw: approximate Poisson counts for an array of single rates.
//   N = poisdraw(single(lambda))   N has lambda's shape, class single
#include <stddef.h>

#include "fpu.h"
#include "mexentry.h"
#include "mexhost.h"
#include "poisson.h"
#include "pools.h"

MEX_ENTRY_POINT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    if (nrhs != 1) mexErrMsgTxt("Invalid number of inputs.");
    if (nlhs > 1) mexErrMsgTxt("Too many output arguments.");
    const mxArray *rates = prhs[0];
    if (!mxIsSingle(rates) || mxIsComplex(rates)) mexErrMsgTxt("Lambda must be real single(s).");

    const mwSize ndim = mxGetNumberOfDimensions_730(rates);
    const mwSize *dims = mxGetDimensions_730(rates);
    plhs[0] = mxCreateNumericArray_730(ndim, dims, mxSINGLE_CLASS, mxREAL);
    const size_t n = mxGetNumberOfElements(rates);
    if (n == 0) return;
    const float *lambda = static_cast<const float *>(mxGetData(rates));
    float *counts = static_cast<float *>(mxGetData(plhs[0]));
    initRandomPools();

    // The last element draws first; each count is rounded once to single.
    // The sums run at extended precision in the caller's rounding mode; the
    // caller gets its x87 unit and MXCSR back exactly as found (x86-64
    // callers keep their control settings across a call).
    FpuEnvironment callerEnvironment;
    saveFpuEnvironment(&callerEnvironment);
    useExtendedPrecision();
    drawPoissonCounts(lambda, counts, n);
    restoreFpuEnvironment(&callerEnvironment);
}
