// A test deliverable that hands the sampling pools to the tests directly.
//   poolprobe(0, n)  n uniform samples, 1-by-n single
//   poolprobe(1, n)  n normal samples
//   poolprobe(2, n)  n uniform draws with round-toward-zero in force and a
//                    value held in an x87 register; returns [x87 control
//                    word, MXCSR, value intact, last sample] as doubles
//   poolprobe(3)     initialise the pools only
#include <stdint.h>
#include <string.h>

#include "fpu.h"
#include "mexentry.h"
#include "mexhost.h"
#include "pools.h"

static mxArray *newRow(mxClassID cls, size_t n) {
    const mwSize dims[2] = {1, static_cast<mwSize>(n)};
    return mxCreateNumericArray_730(2, dims, cls, mxREAL);
}

MEX_ENTRY_POINT void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    const int op = static_cast<int>(mxGetScalar(prhs[0]));
    const size_t n = nrhs > 1 ? static_cast<size_t>(mxGetScalar(prhs[1])) : 0;
    initRandomPools();
    if (op == 0 || op == 1) {
        plhs[0] = newRow(mxSINGLE_CLASS, n);
        float *out = static_cast<float *>(mxGetData(plhs[0]));
        for (size_t i = 0; i < n; ++i) out[i] = op == 0 ? nextUniform() : nextNormal();
    } else if (op == 2) {
        const long double sentinel = 1.0L / 3.0L;
        long double held;
        float last = 0;
        setX87ControlWord(kX87TruncatingControl);
        setMxcsr(0x7F80);  // SSE rounding toward zero too
        __asm__ __volatile__("fldt %0" : : "m"(sentinel));
        for (size_t i = 0; i < n; ++i) last = nextUniform();
        __asm__ __volatile__("fstpt %0" : "=m"(held));
        const double state[4] = {static_cast<double>(x87ControlWord()),
                                 static_cast<double>(mxcsr()),
                                 memcmp(&held, &sentinel, 10) == 0 ? 1.0 : 0.0, last};
        resetFpuState();
        plhs[0] = newRow(mxDOUBLE_CLASS, 4);
        memcpy(mxGetData(plhs[0]), state, sizeof state);
    }
}
