// The dense correlator's way for whole counts (whole_counts.cpp).
#ifndef MTCORRELATE_WHOLE_COUNTS_H
#define MTCORRELATE_WHOLE_COUNTS_H

#include <stdint.h>

#include <vector>

#include "correlator.h"

// Where the 16-bit levels ended with lags still to come: the next level's
// bins (y empty for the autocorrelation), each of `width` finest bins.
struct WholeRest {
    std::vector<double> x, y;
    int64_t bins = 0;
    int64_t width = 0;
};

// The rows of correlateDense() for traces whose counts are whole numbers
// of 0 .. 2047, appended to out; false (out untouched) for any other trace.
// Once a level's sums no longer fit in 16 bits, *rest holds that level for
// the pass in doubles (rest->bins 0 if every row is done).
// widest is the widest vectors used, in bits: 128 keeps to SSE2, 256 to
// AVX2, 512 also takes AVX-512's byte dot products, each where the
// processor has them (the tests compare them).
bool correlateWholeCounts(const double *x, const double *y, int64_t bins, int64_t L, int64_t maxLag,
                          std::vector<LagSums> &out, WholeRest *rest, int widest = 512);

#endif
