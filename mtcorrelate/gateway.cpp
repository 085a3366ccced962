// mtcorrelate: the sums behind a multiple-tau correlation.
//   R = mtcorrelate (x, y, L, maxLag)       count traces x and y (y = [] for x)
//   R = mtcorrelate (i, j, L, maxLag, M)    sorted bin indices 0 .. M-1 of
//                                           photons (j = [] for i)
//   [R, Gp] = mtcorrelate (..., M, K)       also G over K equal pieces
//                                           (M = [] for count traces)
// R has one row per lag: lag in bins, sum of products, earlier sum, later
// sum, pairs, and G formed from them.
//   [tau, G, se, Gs] = mtcorrelate (x, y, {name, value, ...})
// is velquor_correlate's call, its options in a cell as the user gave
// them: read and checked here alone (velquor_correlate.m only passes them
// on), in velquor_correlate's words and identifiers.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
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

// How the correlation of a call ended.
enum class Outcome { done, badCounts, outOfMemory };

// The rows of the streams streamX and streamY (streamX alone for the
// autocorrelation) of a trace of n bins, as correlateCounts.
Outcome correlateStreams(bool same, int64_t n, int L, int64_t maxLag, int64_t K) {
    Stream &sx = streamX, &sy = streamY;
    try {
        // The pieces need the streams as they are; the whole trace is
        // otherwise correlated in them.
        if (K > 0) {
            Stream cx = sx, cy = sy;
            wholeRows = correlateInPlace(cx, cy, same, n, L, maxLag);
        } else {
            wholeRows = correlateInPlace(sx, sy, same, n, L, maxLag);
        }
        auto rowsOf = [&](int64_t first, int64_t count, int64_t lag) {
            Stream yk;
            if (!same) yk = slice(sy, first, count);
            return correlate(slice(sx, first, count), std::move(yk), same, count, L, lag);
        };
        if (K > 0) pieces(rowsOf, n, maxLag, wholeRows.size(), K);
    } catch (const std::bad_alloc &) {
        return Outcome::outOfMemory;
    }
    return Outcome::done;
}

// The rows of count traces of n bins read in place (yv == xv for the
// autocorrelation), into wholeRows, and with K > 0 G of K pieces into
// pieceG. Traces with counts in many bins are read bin by bin; sparse
// ones become streams of their occupied bins.
Outcome correlateCounts(const double *xv, const double *yv, int64_t n, int L, int64_t maxLag, int64_t K) {
    const bool same = xv == yv;
    const size_t size = static_cast<size_t>(n);
    bool dense = false, badCounts = false;
    try {
        dense = isDense(xv, size) || (!same && isDense(yv, size));
        if (dense) {
            bool valid = true;
            wholeRows = correlateDense(xv, yv, n, L, maxLag, &valid);
            badCounts = !valid;
            auto rowsOf = [&](int64_t first, int64_t count, int64_t lag) {
                return correlateDense(xv + first, yv + first, count, L, lag);
            };
            if (!badCounts && K > 0) pieces(rowsOf, n, maxLag, wholeRows.size(), K);
        } else {
            badCounts = !streamFromCounts(xv, size, &streamX) || (!same && !streamFromCounts(yv, size, &streamY));
        }
    } catch (const std::bad_alloc &) {
        return Outcome::outOfMemory;
    }
    if (badCounts) return Outcome::badCounts;
    return dense ? Outcome::done : correlateStreams(same, n, L, maxLag, K);
}

// Module state around a call: results emptied at its start, and the
// streams' memory given back at its end if large.
void beginCall() {
    wholeRows.clear();
    pieceG.clear();
    clearStream(streamX);
    clearStream(streamY);
}

void endCall() {
    clearStream(streamX);
    clearStream(streamY);
}

// ---- R = mtcorrelate (x, y, L, maxLag, M, K) ------------------------------

void sumsCall(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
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
    // are gone. Host errors are raised outside the handlers, so that no C++
    // object is left half-unwound by the host's own exception.
    const double *xv = static_cast<const double *>(mxGetData(x));
    const double *yv = same ? xv : static_cast<const double *>(mxGetData(y));
    const int64_t n = static_cast<int64_t>(bins);
    const int octave = static_cast<int>(L);
    const int64_t most = static_cast<int64_t>(maxLag);
    const int64_t pieceCount = nlhs == 2 ? static_cast<int64_t>(K) : 0;
    beginCall();
    Outcome outcome = Outcome::done;
    if (timestamps) {
        try {
            streamFromSortedBins(xv, mxGetNumberOfElements(x), &streamX);
            if (!same) streamFromSortedBins(yv, mxGetNumberOfElements(y), &streamY);
        } catch (const std::bad_alloc &) {
            outcome = Outcome::outOfMemory;
        }
        if (outcome == Outcome::done) outcome = correlateStreams(same, n, octave, most, pieceCount);
    } else {
        outcome = correlateCounts(xv, yv, n, octave, most, pieceCount);
    }
    endCall();
    if (outcome == Outcome::outOfMemory) mexErrMsgIdAndTxt("velquor:mtcorrelate:memory", "Out of memory.");
    if (outcome == Outcome::badCounts) mexErrMsgIdAndTxt("velquor:mtcorrelate:data", "Finite nonnegative counts expected.");
    plhs[0] = table();
    if (nlhs == 2) plhs[1] = pieceTable(static_cast<size_t>(K));
}

// ---- [tau, G, se, Gs] = mtcorrelate (x, y, {options}) ---------------------

// velquor_correlate's failure, worded while its locals live and raised
// after they are gone (from module state, which needs no unwinding).
std::string failedId, failedText;

bool fail(const char *name, const std::string &text) {
    failedId = std::string("velquor:velquor_correlate:") + name;
    failedText = "velquor_correlate: " + text;
    return false;
}

const char *const kOptionNames[] = {"BinTime", "Timestamps", "LagsPerOctave", "MaxLag", "Segments", "Duration"};
constexpr int kOptions = 6;
const char kNameList[] = " (expected name-value pairs with the names BinTime, Timestamps, LagsPerOctave, MaxLag, "
                         "Segments, Duration)";

// The options' values as given, the last of a repeated name; null where
// not given.
struct Options {
    const mxArray *value[kOptions] = {};
};

bool sameName(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b) {
        const char ca = *a >= 'A' && *a <= 'Z' ? *a - 'A' + 'a' : *a;
        const char cb = *b >= 'A' && *b <= 'Z' ? *b - 'A' + 'a' : *b;
        if (ca != cb) return false;
    }
    return *a == *b;
}

bool setOption(Options *o, const char *name, const mxArray *value) {
    for (int k = 0; k < kOptions; ++k) {
        if (sameName(name, kOptionNames[k])) {
            o->value[k] = value;
            return true;
        }
    }
    return fail("options", std::string("argument '") + name + "' is not a valid parameter" + kNameList);
}

// Name-value pairs, names in any case; a struct in a name's place gives
// its fields as pairs.
bool readOptions(const mxArray *cell, Options *o) {
    const size_t n = mxGetNumberOfElements(cell);
    for (size_t i = 0; i < n;) {
        const mxArray *name = mxGetCell_730(cell, i);
        if (name && mxIsStruct(name) && mxGetNumberOfElements(name) == 1) {
            for (int f = 0, fields = mxGetNumberOfFields(name); f < fields; ++f)
                if (!setOption(o, mxGetFieldNameByNumber(name, f), mxGetFieldByNumber_730(name, 0, f))) return false;
            ++i;
            continue;
        }
        if (!name || !mxIsChar(name) || mxGetNumberOfDimensions_730(name) != 2 || mxGetM(name) != 1)
            return fail("options", std::string("option names must be text") + kNameList);
        char text[64] = "";
        if (char *given = mxArrayToString(name)) {
            snprintf(text, sizeof text, "%s", given);
            mxFree(given);
        }
        if (i + 1 == n) return fail("options", std::string("option '") + text + "' has no value" + kNameList);
        if (!setOption(o, text, mxGetCell_730(cell, i + 1))) return false;
        i += 2;
    }
    return true;
}

bool isEmpty(const mxArray *a) { return !a || mxGetNumberOfElements(a) == 0; }

// Why a is not a real scalar of a numeric class (or logical, with
// logicalToo); null if it is, with its value in *v.
const char *scalarFault(const mxArray *a, bool logicalToo, double *v) {
    if (!a || !(mxIsNumeric(a) || (logicalToo && mxIsLogical(a))))
        return logicalToo ? "must be numeric or logical" : "must be numeric";
    if (mxIsComplex(a)) return "must be real";
    if (mxGetNumberOfElements(a) != 1) return "must be scalar";
    *v = mxGetScalar(a);
    return nullptr;
}

bool scalarOption(const mxArray *a, const char *name, bool logicalToo, double *v) {
    const char *fault = scalarFault(a, logicalToo, v);
    return fault ? fail(name, std::string(name) + " " + fault) : true;
}

// The largest bin index a trace may reach: sums and indices stay exact.
constexpr double kMostBins = 9.0e15;

// The checked options of a call, in plain numbers.
struct Request {
    double dt = 0, maxLag = 0, duration = 0;
    bool timestamps = false, maxLagGiven = false, durationGiven = false;
    int L = 8;
    int64_t K = 10;
};

bool checkOptions(const Options &o, Request *r) {
    const mxArray *binTime = o.value[0], *timestamps = o.value[1], *lags = o.value[2], *maxLag = o.value[3],
                  *segments = o.value[4], *duration = o.value[5];
    if (isEmpty(binTime)) return fail("BinTime", "'BinTime' is required");
    if (!scalarOption(binTime, "BinTime", false, &r->dt)) return false;
    if (!(r->dt > 0)) return fail("BinTime", "BinTime must be positive");
    if (!(r->dt < INFINITY)) return fail("BinTime", "BinTime must be finite");
    double v = 0;
    if (timestamps) {
        if (!scalarOption(timestamps, "Timestamps", true, &v)) return false;
        if (std::isnan(v)) return fail("Timestamps", "Timestamps must not be NaN");
        r->timestamps = v != 0;
    }
    if (lags) {
        if (scalarFault(lags, false, &v) || (v != 8 && v != 16))
            return fail("LagsPerOctave", "'LagsPerOctave' must be 8 or 16");
        r->L = static_cast<int>(v);
    }
    if (segments) {
        if (!scalarOption(segments, "Segments", false, &v)) return false;
        if (!(v >= 1)) return fail("Segments", "Segments must be greater than or equal to 1");
        if (v != std::floor(v) || v > kMostBins) return fail("Segments", "Segments must be integer");
        r->K = static_cast<int64_t>(v);
    }
    if (!isEmpty(maxLag)) {
        if (!scalarOption(maxLag, "MaxLag", false, &r->maxLag)) return false;
        if (!(r->maxLag > 0)) return fail("MaxLag", "MaxLag must be positive");
        r->maxLagGiven = true;
    }
    if (r->timestamps && !isEmpty(duration)) {
        if (!scalarOption(duration, "Duration", false, &r->duration)) return false;
        if (!(r->duration > 0)) return fail("Duration", "Duration must be positive");
        if (!(r->duration < INFINITY)) return fail("Duration", "Duration must be finite");
        r->durationGiven = true;
    }
    return true;
}

// Traces of other classes than double, as doubles (module state, so
// that no local owns them while the host is called).
std::vector<double> convertedX, convertedY;

// A real vector of a numeric class or logical, as doubles: in place for
// doubles, otherwise converted into *copy.
bool traceValues(const mxArray *a, const char *name, std::vector<double> *copy, const double **values) {
    if (!(mxIsNumeric(a) || mxIsLogical(a))) return fail(name, std::string(name) + " must be numeric or logical");
    if (mxIsComplex(a)) return fail(name, std::string(name) + " must be real");
    if (mxIsSparse(a)) return fail(name, std::string(name) + " must not be sparse");
    if (mxGetNumberOfDimensions_730(a) != 2 || (mxGetM(a) != 1 && mxGetN(a) != 1))
        return fail(name, std::string(name) + " must be a vector");
    const size_t n = mxGetNumberOfElements(a);
    const void *data = mxGetData(a);
    if (mxIsDouble(a)) {
        *values = static_cast<const double *>(data);
        return true;
    }
    copy->resize(n);
    double *out = copy->data();
    switch (mxGetClassID(a)) {
        case mxLOGICAL_CLASS: for (size_t i = 0; i < n; ++i) out[i] = static_cast<const bool *>(data)[i]; break;
        case mxSINGLE_CLASS: for (size_t i = 0; i < n; ++i) out[i] = static_cast<const float *>(data)[i]; break;
        case mxINT8_CLASS: for (size_t i = 0; i < n; ++i) out[i] = static_cast<const int8_t *>(data)[i]; break;
        case mxUINT8_CLASS: for (size_t i = 0; i < n; ++i) out[i] = static_cast<const uint8_t *>(data)[i]; break;
        case mxINT16_CLASS: for (size_t i = 0; i < n; ++i) out[i] = static_cast<const int16_t *>(data)[i]; break;
        case mxUINT16_CLASS: for (size_t i = 0; i < n; ++i) out[i] = static_cast<const uint16_t *>(data)[i]; break;
        case mxINT32_CLASS: for (size_t i = 0; i < n; ++i) out[i] = static_cast<const int32_t *>(data)[i]; break;
        case mxUINT32_CLASS: for (size_t i = 0; i < n; ++i) out[i] = static_cast<const uint32_t *>(data)[i]; break;
        case mxINT64_CLASS:
            for (size_t i = 0; i < n; ++i) out[i] = static_cast<double>(static_cast<const int64_t *>(data)[i]);
            break;
        case mxUINT64_CLASS:
            for (size_t i = 0; i < n; ++i) out[i] = static_cast<double>(static_cast<const uint64_t *>(data)[i]);
            break;
        default: return fail(name, std::string(name) + " must be numeric or logical");
    }
    *values = out;
    return true;
}

// Photon times t (sorted, finite, nonnegative) as the stream of their
// bins: (k-1) dt < t <= k dt lies in bin k-1 counted from zero.
bool streamFromTimes(const double *t, size_t n, double dt, const char *name, Stream *s) {
    double previous = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double v = t[i];
        if (!(v >= 0.0)) return fail(name, std::string(name) + (std::isnan(v) ? " must be finite" : " must be nonnegative"));
        if (!(v < INFINITY)) return fail(name, std::string(name) + " must be finite");
        if (v < previous) return fail("Timestamps", "timestamps must be sorted");
        previous = v;
        const double k = std::ceil(v / dt);
        if (!(k <= kMostBins)) return fail(name, std::string(name) + " spans too many bins of BinTime");
        const int64_t b = k > 0 ? static_cast<int64_t>(k) - 1 : 0;
        if (!s->bin.empty() && s->bin.back() == b) {
            s->weight.back() += 1.0;
        } else {
            s->bin.push_back(b);
            s->weight.push_back(1.0);
        }
    }
    return true;
}

// The standard error of each lag's G over the pieces that hold it (a
// finite G), from pieceG (rows by K); NaN with fewer than two.
void standardErrors(size_t rows, int64_t K, double *se) {
    for (size_t i = 0; i < rows; ++i) {
        double sum = 0.0;
        int64_t held = 0;
        for (int64_t k = 0; k < K; ++k) {
            const double g = pieceG[i + static_cast<size_t>(k) * rows];
            if (std::isfinite(g)) {
                sum += g;
                ++held;
            }
        }
        const double mean = sum / static_cast<double>(held);
        double squares = 0.0;
        for (int64_t k = 0; k < K; ++k) {
            const double g = pieceG[i + static_cast<size_t>(k) * rows];
            if (std::isfinite(g)) squares += (g - mean) * (g - mean);
        }
        const double n = static_cast<double>(held);
        se[i] = held < 2 ? NAN : std::sqrt(squares / (n - 1.0) / n);
    }
}

// The call of velquor_correlate: its options read and checked, the trace
// correlated into module state; false with the failure worded.
bool correlateCall(int nlhs, const mxArray *prhs[], Request *r, Outcome *outcome) {
    const mxArray *x = prhs[0], *y = prhs[1];
    Options o;
    if (!readOptions(prhs[2], &o) || !checkOptions(o, r)) return false;
    // An empty numeric Y (of any shape) asks for the autocorrelation.
    const bool same = isEmpty(y);
    if (same && !(mxIsNumeric(y) || mxIsLogical(y))) return fail("y", "y must be numeric or logical");
    const double *xv = nullptr, *yv = nullptr;
    if (!traceValues(x, "x", &convertedX, &xv) || (!same && !traceValues(y, "y", &convertedY, &yv)))
        return false;
    const size_t nx = mxGetNumberOfElements(x), ny = same ? nx : mxGetNumberOfElements(y);
    double bins = 0;
    beginCall();
    if (r->timestamps) {
        try {
            if (!streamFromTimes(xv, nx, r->dt, "x", &streamX) ||
                (!same && !streamFromTimes(yv, ny, r->dt, "y", &streamY)))
                return false;
        } catch (const std::bad_alloc &) {
            *outcome = Outcome::outOfMemory;
            return true;
        }
        double last = 0;
        if (!streamX.bin.empty()) last = static_cast<double>(streamX.bin.back()) + 1;
        if (!same && !streamY.bin.empty()) last = std::max(last, static_cast<double>(streamY.bin.back()) + 1);
        bins = last;
        if (r->durationGiven) {
            bins = std::round(r->duration / r->dt);
            if (!(bins <= kMostBins)) return fail("Duration", "Duration spans too many bins of BinTime");
            if (bins < last) return fail("Duration", "photons lie beyond 'Duration'");
        }
    } else {
        bins = static_cast<double>(nx);
        if (!same && ny != nx) return fail("y", "X and Y must have the same length");
    }
    if (bins < 2) return fail("x", "the trace must span at least two bins");
    double maxLag = std::max(1.0, std::floor(bins / 20));
    if (r->maxLagGiven) maxLag = std::max(1.0, std::min(std::floor(r->maxLag / r->dt + 1e-9), bins - 1));
    r->maxLag = maxLag;
    const int64_t n = static_cast<int64_t>(bins), most = static_cast<int64_t>(maxLag);
    const int64_t K = nlhs > 2 ? r->K : 0;
    *outcome = r->timestamps ? correlateStreams(same, n, r->L, most, K)
                             : correlateCounts(xv, same ? xv : yv, n, r->L, most, K);
    if (*outcome == Outcome::badCounts) return fail("x", "X and Y must hold finite nonnegative counts");
    return true;
}

void optionsCall(int nlhs, mxArray *plhs[], const mxArray *prhs[]) {
    if (nlhs > 4) mexErrMsgIdAndTxt("velquor:mtcorrelate:outputs", "Too many output arguments.");
    Request r;
    Outcome outcome = Outcome::done;
    bool ok = false;
    try {
        ok = correlateCall(nlhs, prhs, &r, &outcome);
    } catch (const std::bad_alloc &) {
        outcome = Outcome::outOfMemory;
        ok = true;
    }
    endCall();
    std::vector<double>().swap(convertedX);
    std::vector<double>().swap(convertedY);
    if (!ok) mexErrMsgIdAndTxt(failedId.c_str(), "%s", failedText.c_str());
    if (outcome == Outcome::outOfMemory) mexErrMsgIdAndTxt("velquor:mtcorrelate:memory", "Out of memory.");
    const size_t rows = wholeRows.size();
    plhs[0] = mxCreateDoubleMatrix_730(rows, 1, mxREAL);
    double *tau = static_cast<double *>(mxGetData(plhs[0]));
    for (size_t i = 0; i < rows; ++i) tau[i] = static_cast<double>(wholeRows[i].lag) * r.dt;
    if (nlhs < 2) return;
    plhs[1] = mxCreateDoubleMatrix_730(rows, 1, mxREAL);
    double *G = static_cast<double *>(mxGetData(plhs[1]));
    for (size_t i = 0; i < rows; ++i) G[i] = ratio(wholeRows[i]);
    if (nlhs < 3) return;
    plhs[2] = mxCreateDoubleMatrix_730(rows, 1, mxREAL);
    standardErrors(rows, r.K, static_cast<double *>(mxGetData(plhs[2])));
    if (nlhs < 4) return;
    plhs[3] = pieceTable(static_cast<size_t>(r.K));
}

}  // namespace

MEX_ENTRY_POINT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    if (nrhs == 3 && mxIsCell(prhs[2])) {
        optionsCall(nlhs, plhs, prhs);
    } else {
        sumsCall(nlhs, plhs, nrhs, prhs);
    }
}
