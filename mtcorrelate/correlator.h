// Multiple-tau correlation of two photon streams held as sorted lists of
// (bin, weight): only the occupied bins, so the cost follows the photons and
// not the length of the trace.
#ifndef MTCORRELATE_CORRELATOR_H
#define MTCORRELATE_CORRELATOR_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

struct Stream {
    std::vector<int64_t> bin;   // strictly increasing
    std::vector<double> weight;  // counts in that bin
};

// One lag: tau in bins of the finest level, the sum of products
// x(t) y(t + tau) over the pairs of the level, the sums of the earlier and of
// the later members of those pairs, and the number of pairs.
struct LagSums {
    int64_t lag;
    double products;
    double early;
    double late;
    double pairs;
};

// Merges equal bins of an ascending list of bin indices into a stream
// (appended to s).
void streamFromSortedBins(const double *bins, size_t n, Stream *s);
// The nonzero elements of a count trace appended to a stream; false, with
// the stream incomplete, at the first count that is negative or not finite.
bool streamFromCounts(const double *counts, size_t n, Stream *s);
// Empties a stream, keeping its memory for the next use unless it is
// large (fresh memory costs a page fault for every page).
void clearStream(Stream &s);
// The bins first .. first+count-1 of a stream, renumbered from zero.
Stream slice(const Stream &s, int64_t first, int64_t count);

// Levels of doubling bin width: level 0 has lags 1 .. 2L, level l > 0 the
// lags (L+1) 2^l .. 2L 2^l, each the sum of 2^l bins; lags up to maxLag bins,
// and only while a level keeps at least one pair of bins. The trace has
// `bins` bins; x and y may be the same stream (autocorrelation; y is then
// not read). The streams are taken by value and summed level by level in
// their own memory: a caller done with its streams moves them in.
std::vector<LagSums> correlate(Stream x, Stream y, bool same, int64_t bins, int lagsPerOctave,
                               int64_t maxLag);
// The same on the caller's streams, summed in place (they hold a later
// level afterwards): their memory may serve the next call.
std::vector<LagSums> correlateInPlace(Stream &x, Stream &y, bool same, int64_t bins, int lagsPerOctave,
                                      int64_t maxLag);

// The same for count traces read in place, for traces with counts in many
// bins (x == y for the autocorrelation); same result as correlate() on
// their streams. isDense tells from the first bins which one is faster;
// validCounts checks for finite nonnegative counts, as correlateDense does
// on its way with valid (false for a bad count, the sums then meaningless).
bool isDense(const double *counts, size_t n);
bool validCounts(const double *counts, size_t n);
std::vector<LagSums> correlateDense(const double *x, const double *y, int64_t bins,
                                    int lagsPerOctave, int64_t maxLag, bool *valid = nullptr);

#endif
