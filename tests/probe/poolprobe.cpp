// A test deliverable that hands the sampling pools to the tests directly.
//   poolprobe(0, n)  n uniform samples, 1-by-n single
//   poolprobe(1, n)  n normal samples
//   poolprobe(2, n)  n uniform draws with round-toward-zero in force, two
//                    values held in x87 registers and both precision flags
//                    raised; returns [x87 control word, MXCSR, values
//                    intact, last sample, x87 status word before and after,
//                    x87 tag word before and after] as doubles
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
        // Two values held on the x87 stack, its precision flag raised, and
        // the SSE precision flag raised too.
        const long double sentinels[2] = {1.0L / 3.0L, -2.0L / 7.0L};
        long double held[2];
        float last = 0;
        setX87ControlWord(kX87TruncatingControl);
        setMxcsr(0x7F80 | 0x20);  // SSE rounding toward zero too
        __asm__ __volatile__("fldt %0\n\tfldt %1" : : "m"(sentinels[0]), "m"(sentinels[1]));
        unsigned char env[28];
        __asm__ __volatile__("fnstenv %0" : "=m"(env));
        env[4] |= 0x20;
        __asm__ __volatile__("fldenv %0" : : "m"(env));
        const uint16_t statusBefore = x87StatusWord(), tagsBefore = x87TagWord();
        for (size_t i = 0; i < n; ++i) last = nextUniform();
        const uint16_t statusAfter = x87StatusWord(), tagsAfter = x87TagWord();
        const uint16_t control = x87ControlWord();
        const uint32_t csr = mxcsr();
        __asm__ __volatile__("fstpt %0\n\tfstpt %1" : "=m"(held[1]), "=m"(held[0]));
        const bool intact = memcmp(&held[0], &sentinels[0], 10) == 0 && memcmp(&held[1], &sentinels[1], 10) == 0;
        const double state[8] = {static_cast<double>(control), static_cast<double>(csr), intact ? 1.0 : 0.0,
                                 last, static_cast<double>(statusBefore), static_cast<double>(statusAfter),
                                 static_cast<double>(tagsBefore), static_cast<double>(tagsAfter)};
        resetFpuState();
        plhs[0] = newRow(mxDOUBLE_CLASS, 8);
        memcpy(mxGetData(plhs[0]), state, sizeof state);
    }
}
