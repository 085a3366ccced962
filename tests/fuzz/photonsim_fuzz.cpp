// Seeded fuzzing of photonsim on the host emulation.
//   fuzz_photonsim [--calls N] [--seed S]
// FUZZ_TRACE=1 prints each call's inputs before it runs (for a hang),
// FUZZ_DUMP=1 those of each failing call.
// (defaults from VELQUOR_FUZZ_CALLS and VELQUOR_FUZZ_SEED, else 10000 calls,
// seed 1). Calls near the valid ones, each input now and then replaced by a
// value of the wrong class, shape or range, and the host's allocations made
// to fail now and then. Every call must account for every array and leave
// the floating-point unit as it was; a failure must be photonsim's own
// message (or the host's); a result must hold together: counts of the
// bins the steps touch, whole and non-negative, as many photons as counts,
// sorted by channel and time, states inside the cylinder; with states
// (the GRAPHS argument), each photon's state a whole number and the
// changes of state in time order; and calls of the detection pass
// ('detect') likewise, their counts sorted, within the run and their
// nanotimes within the period.
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "choices.h"
#include "fpu.h"
#include "mexemu.h"

namespace {

// The flag search stops one short of argc, so a flag given last, with no value after it, is passed
// over and the environment decides. The first occurrence of a flag wins. Base 0 lets strtoull take
// 0x10 as 16, and 010 as 8. An environment variable that is set but empty counts as unset, while
// text that is no number reads as 0.
unsigned long long option(int argc, char **argv, const char *flag, const char *env,
                          unsigned long long fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (strcmp(argv[i], flag) == 0) return strtoull(argv[i + 1], nullptr, 0);
    const char *v = getenv(env);
    return v != nullptr && *v != '\0' ? strtoull(v, nullptr, 0) : fallback;
}

// The caller must pass dims whose product is v.size(): the copy is sized by v and nothing compares
// the two. Values go in column by column, as the host stores matrices. An empty v skips the copy,
// since memcpy may not be handed a null pointer even for zero bytes.
mxArray *doubles(const std::vector<double> &v, std::vector<size_t> dims) {
    mxArray *a = emu::makeArray(mxDOUBLE_CLASS, dims);
    if (!v.empty()) memcpy(mxGetData(a), v.data(), v.size() * sizeof(double));
    return a;
}

// NaN fails every ordered comparison, and -0.0 equals 0.0 while its sign bit is set, so the two
// test how checks are phrased. 4294967296 is 2^32, one more than 32 unsigned bits hold; 524289 is
// 2^19 + 1 and 1025 is 2^10 + 1. 2, 3 and 0.5 are valid in some places and wrong in others.
const double kOdd[] = {NAN, INFINITY, -INFINITY, -0.0, 0.0, -1.0, 0.5, 1e300, 1e-300, 4294967296.0,
                       524289.0, 16384.0, 2.0, 3.0, 1025.0};

// The result is a multiple of 2^-30 from 0 up to but not including 1, and a double holds it
// exactly. Code that divides by a drawn value or needs it positive therefore adds an offset of its
// own.
double uniform(Choices &c) { return static_cast<double>(pick(c, 1u << 30)) / (1u << 30); }

// A wrong input: another class, a complex or empty array, or a matrix of
// another shape.
mxArray *wrongInput(Choices &c) {
    switch (pick(c, 6)) {
        case 0: return emu::makeString("x");
        // This has the 1-by-11 shape of generate's parameter row, so in that place nothing but the
        // class is wrong.
        case 1: return emu::makeArray(mxSINGLE_CLASS, {1, 11});
        case 2: return emu::makeArray(mxDOUBLE_CLASS, {1, 1}, true);
        case 3: return emu::makeArray(mxCELL_CLASS, {1, 1});
        case 4: return emu::makeArray(mxINT32_CLASS, {2, 2});
        default: return doubles(std::vector<double>(6, pickFrom(c, kOdd)), {2, 3});
    }
}

// The data are read as doubles whatever the class of the array, so a caller must know the class
// first: main asks classOf before printing inputs, and the checks look at outputs of successful
// calls.
const std::vector<double> valuesOf(const mxArray *a) {
    const double *p = static_cast<const double *>(mxGetData(a));
    return std::vector<double>(p, p + mxGetNumberOfElements(a));
}

// What a generator hands to main and the checks: the inputs, plus the facts needed to judge the
// result. The parameters proper are read back from the inputs, because an odd value may have
// replaced one after these fields were set.
struct Call {
    int nlhs = 4;
    std::vector<mxArray *> in;
    double radius = 1, length = 1, binSteps = 1, channels = 1, first = 0, steps = 1, next = 1;
    size_t counted = 0;
    // Set when the three inputs for open molecules are appended. It moves the two outputs about
    // states from places 4 and 5 to 6 and 7.
    bool open = false;
    // Set when a cell of graphs goes last among the inputs. It widens a molecule's state from 4 to
    // 6 numbers, and that of an open molecule from 6 to 8.
    bool graphs = false;
    bool detect = false;
};

// A state graph n x (2n+4) [K Kx B E D start], near a valid one.
mxArray *graph(Choices &c) {
    const size_t n = 1 + pick(c, 3);
    std::vector<double> g(n * (2 * n + 4), 0.0);
    // Column-major access to row i, column j. With n = 2 there are 8 columns, and at(1, 5) is
    // g[11].
    auto at = [&](size_t i, size_t j) -> double & { return g[i + j * n]; };
    double total = 0;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            // The diagonal stays 0 in both n-by-n blocks, so no state has a rate to itself.
            if (i == j) continue;
            at(i, j) = pick(c, 2) == 0 ? 0 : 1e5 * uniform(c);
            at(i, n + j) = pick(c, 3) == 0 ? 1e5 * uniform(c) : 0;
        }
        at(i, 2 * n) = pick(c, 3) == 0 ? 0 : 1e6 * uniform(c);
        at(i, 2 * n + 1) = uniform(c);
        at(i, 2 * n + 2) = 10 + 500 * uniform(c);
        // The 1e-3 keeps the total above zero, so the division below is defined even if every draw
        // is 0. After it the last column sums to 1 up to rounding.
        at(i, 2 * n + 3) = uniform(c) + 1e-3;
        total += at(i, 2 * n + 3);
    }
    for (size_t i = 0; i < n; ++i) at(i, 2 * n + 3) /= total;
    // Placed after the scaling, so that an odd value in the last column also upsets its sum
    // instead of being divided away.
    if (chance(c, 10)) g[pick(c, g.size())] = pickFrom(c, kOdd);
    return doubles(g, {n, 2 * n + 4});
}

// A call of the detection pass near a valid one: photons of a few
// molecules and the background, lasers of each kind, detectors.
Call generateDetect(Choices &c) {
    Call k;
    k.detect = true;
    const double duration = 1e-4 + 1e-2 * uniform(c), channels = static_cast<double>(1 + pick(c, 2));
    // Alternation is drawn only for two channels, and its value 2 forces the pulsed flag to 1 on
    // the next line. Other pairings would be refused too often to reach the code behind the
    // checks, and odd values still produce them now and then.
    const double alternation = channels == 2 ? static_cast<double>(pick(c, 3)) : 0.0;
    const double pulsed = alternation == 2 ? 1.0 : static_cast<double>(pick(c, 2));
    const double T = 1e-8 + 1e-7 * uniform(c), alex = 1e-5 + 1e-4 * uniform(c);
    const double irfTable = static_cast<double>(pick(c, 2)), apTable = static_cast<double>(pick(c, 2));
    // The order is a contract with checkDetect, which reads the duration at 1, the channels at 2,
    // the pulsed flag at 4 and T at 6. A braced list is evaluated from left to right, so a seed
    // draws these values in the same order each time.
    std::vector<double> P = {static_cast<double>(pick(c, 1000)), duration, channels, static_cast<double>(pick(c, 2)),
                             pulsed, alternation, T, T * (0.1 + 0.8 * uniform(c)), alex, alex * (0.1 + 0.8 * uniform(c)),
                             irfTable, 1e-9 * uniform(c), 1e-10 * uniform(c), channels == 2 ? 0.1 * uniform(c) : 0.0,
                             apTable, 1e-7 + 1e-6 * uniform(c)};
    if (chance(c, 10)) P[pick(c, P.size())] = pickFrom(c, kOdd);
    const size_t molecules = 1 + pick(c, 3), n = pick(c, 400);
    // Rows (channel, time, molecule), sorted so.
    std::vector<std::tuple<double, double, double>> rows(n);
    for (auto &row : rows) {
        row = std::make_tuple(static_cast<double>(pick(c, static_cast<unsigned>(channels))), duration * uniform(c),
                              static_cast<double>(pick(c, static_cast<unsigned>(molecules + 1))));
    }
    std::sort(rows.begin(), rows.end());
    std::vector<double> ph(3 * n);
    for (size_t i = 0; i < n; ++i) {
        // The columns are time, molecule, channel, whereas the sorted tuples hold channel, time,
        // molecule. Sorting by the tuple thus gives rows ordered by the last column and then by
        // the first.
        ph[i] = std::get<1>(rows[i]);
        ph[i + n] = std::get<2>(rows[i]);
        ph[i + 2 * n] = std::get<0>(rows[i]);
    }
    // Done after the sort, so an odd value can break the order as well as the range of a column.
    if (chance(c, 10) && n > 0) ph[pick(c, ph.size())] = pickFrom(c, kOdd);
    std::vector<double> em(7 * molecules);
    for (size_t i = 0; i < molecules; ++i) {
        const double x = 1e5 * uniform(c), y = 1e5 * uniform(c), d = 1e3 * uniform(c);
        // The fifth value is the sum of the first, third and fourth, so the row agrees with itself
        // until an odd value lands in it.
        const double values[7] = {x, uniform(c), y, d, x + y + d, 1e-8 * uniform(c), 1e-8 * uniform(c)};
        for (int j = 0; j < 7; ++j) em[i + j * molecules] = values[j];
    }
    if (chance(c, 10)) em[pick(c, em.size())] = pickFrom(c, kOdd);
    std::vector<double> det(5 * static_cast<size_t>(channels));
    for (size_t i = 0; i < static_cast<size_t>(channels); ++i) {
        const double values[5] = {0.2 + 0.8 * uniform(c), 1e-7 * uniform(c), 0.2 * uniform(c), 1e4 * uniform(c),
                                  1e-10 * uniform(c)};
        for (int j = 0; j < 5; ++j) det[i + j * static_cast<size_t>(channels)] = values[j];
    }
    if (chance(c, 10)) det[pick(c, det.size())] = pickFrom(c, kOdd);
    // Makes a two-column table of 1 to 5 rows: the first column rises in equal steps of scale, the
    // second is random. The 0.1 added to its first entry keeps the sum of the second column above
    // zero. Without use the vector stays empty and is passed as a 0-by-0 array.
    auto table = [&](bool use, double scale) {
        std::vector<double> v;
        if (!use) return v;
        const size_t rows = 1 + pick(c, 5);
        v.resize(2 * rows);
        for (size_t i = 0; i < rows; ++i) {
            v[i] = scale * static_cast<double>(i + 1);
            v[i + rows] = uniform(c);
        }
        v[rows] += 0.1;
        if (chance(c, 10)) v[pick(c, v.size())] = pickFrom(c, kOdd);
        return v;
    };
    // A table is sometimes supplied although P says there is none, which tests that disagreement.
    // The second draw happens only when the flag is not 1.
    const std::vector<double> irf = table(irfTable == 1 || chance(c, 10), 1e-10);
    const std::vector<double> ap = table(apTable == 1 || chance(c, 10), 1e-7);
    k.in = {emu::makeString("detect"), doubles(P, {1, P.size()}), doubles(ph, {n, 3}),
            doubles(em, {molecules, 7}), doubles(det, {static_cast<size_t>(channels), 5}),
            doubles(irf, {irf.size() / 2, irf.empty() ? 0u : 2u}), doubles(ap, {ap.size() / 2, ap.empty() ? 0u : 2u})};
    k.nlhs = static_cast<int>(pick(c, 5));
    // Counting from 1 spares the leading 'detect', so the call still asks for the detection pass.
    if (chance(c, 5)) k.in[1 + pick(c, k.in.size() - 1)] = wrongInput(c);
    // The new length runs from 0 to one more than before: 7 inputs become anything from 0 to 8.
    // Added places start as null and the loop below fills them with a scalar 1.
    if (chance(c, 10)) k.in.resize(pick(c, k.in.size() + 2), nullptr);
    for (mxArray *&a : k.in)
        if (a == nullptr) a = emu::makeDouble(1);
    return k;
}

// What a successful detection call must hold to: columns of one length,
// sorted by channel and time, within the run, nanotimes within the period.
std::string checkDetect(const Call &k, const emu::CallResult &r) {
    // P is the second input here, since the first is the text 'detect'; in a simulation call it is
    // the first.
    const double *P = static_cast<const double *>(mxGetData(k.in[1]));
    std::vector<std::vector<double>> out;
    for (const mxArray *a : r.outputs)
        if (a != nullptr) out.push_back(valuesOf(a));
    for (const std::vector<double> &o : out)
        if (o.size() != out[0].size()) return "detection outputs of different lengths";
    const std::vector<double> &t = out[0];
    for (size_t i = 0; i < t.size(); ++i) {
        // The condition is written as the negation of what must hold, so a NaN, for which both
        // comparisons are false, is reported too.
        if (!(t[i] >= 0 && t[i] < P[1])) return "a count outside the run";
        if (out.size() > 2) {
            const std::vector<double> &ch = out[2];
            if (!(ch[i] == 0 || (ch[i] == 1 && P[2] == 2))) return "a count of no channel";
            if (i > 0 && (ch[i] < ch[i - 1] || (ch[i] == ch[i - 1] && t[i] < t[i - 1]))) return "counts not sorted";
        }
        // Pulsed runs need a nanotime from 0 up to but not including the period P[6]. In other
        // runs the column must be exactly 0.
        if (out.size() > 3 && !(out[3][i] >= 0 && (P[4] == 1 ? out[3][i] < P[6] : out[3][i] == 0))) {
            return "a nanotime outside the period";
        }
    }
    return "";
}

// G makes the decisions of the states (whether a call has graphs, and
// theirs), so that the calls without them are those C alone makes.
Call generate(Choices &c, Choices &g) {
    Call k;
    k.radius = 0.2 + 2 * uniform(c);
    k.length = 0.2 + 4 * uniform(c);
    k.binSteps = static_cast<double>(1 + pick(c, 50));
    k.channels = static_cast<double>(1 + pick(c, 2));
    const double kind = static_cast<double>(1 + pick(c, 3));
    std::vector<double> P = {static_cast<double>(pick(c, 1000)), k.radius, k.length, 1e-6 * (1 + pick(c, 20)),
                             k.binSteps, k.channels, static_cast<double>(1 + pick(c, 8)), kind,
                             0.1 + uniform(c), 0.2 + 2 * uniform(c), static_cast<double>(pick(c, 2))};
    if (chance(c, 10)) P[pick(c, P.size())] = pickFrom(c, kOdd);
    const size_t n = pick(c, 5);
    k.graphs = chance(g, 4);
    const size_t graphCount = 1 + pick(g, 2), columns = k.graphs ? 5 : 4;
    std::vector<double> M(columns * n);
    for (size_t i = 0; i < n; ++i) {
        M[i] = static_cast<double>(pick(c, 4) == 0 ? 0 : i + 1);
        M[i + n] = 10 + 500 * uniform(c);
        M[i + 2 * n] = pick(c, 3) == 0 ? 0 : 1e4 + 1e6 * uniform(c);
        M[i + 3 * n] = uniform(c);
        if (k.graphs) M[i + 4 * n] = M[i] == 0 ? 0 : static_cast<double>(pick(g, graphCount + 1));
    }
    if (chance(c, 10) && n > 0) M[pick(c, M.size())] = pickFrom(c, kOdd);
    k.counted = n;
    // A first step above 0 is 16384, 32768 or 49152 and stands for a run being continued, so a
    // state is always generated with it. A run starting at 0 gets one only now and then.
    k.first = chance(c, 20) ? 16384.0 * static_cast<double>(1 + pick(c, 3)) : 0.0;
    std::vector<double> state;
    if (k.first > 0 || chance(c, 10)) {
        for (size_t i = 0; i < n; ++i) {
            // The square root spreads the points evenly over the disc instead of crowding them at
            // its centre. The 0.999 keeps them inside: with radius 1 and a draw of 0.25, r is
            // 0.4995.
            const double r = k.radius * sqrt(uniform(c)) * 0.999, a = 6.283 * uniform(c);
            state.insert(state.end(), {r * cos(a), r * sin(a), (uniform(c) - 0.5) * k.length * 0.999,
                                       0.1 + uniform(c)});
            if (k.graphs) state.insert(state.end(), {M[i + 4 * n] > 0 ? 1.0 : 0.0, 0.1 + uniform(g)});
        }
        if (chance(c, 10) && !state.empty()) state[pick(c, state.size())] = pickFrom(c, kOdd);
    }
    k.steps = static_cast<double>(1 + pick(c, 600));
    if (chance(c, 5)) k.steps = pickFrom(c, kOdd);
    std::vector<double> grid;
    std::vector<size_t> gridDims = {0, 0};
    if (kind == 3 || chance(c, 5)) {
        gridDims = {2 + pick(c, 4), 2 + pick(c, 4), 2 + pick(c, 4)};
        grid.resize(gridDims[0] * gridDims[1] * gridDims[2]);
        // The loop's g is a grid value and hides the Choices of that name, so these draws come
        // from c like the rest of the grid.
        for (double &g : grid) g = uniform(c);
        if (chance(c, 10)) grid[pick(c, grid.size())] = pickFrom(c, kOdd);
    }
    const size_t rowsOfState = k.graphs ? 6 : 4;
    k.in = {doubles(P, {1, P.size()}), doubles(M, {n, columns}),
            doubles(state, {state.empty() ? 0u : rowsOfState, state.empty() ? 0u : n}), emu::makeDouble(k.first),
            emu::makeDouble(k.steps), doubles(grid, gridDims)};
    if (chance(c, 40)) {
        k.open = true;
        const size_t rows = 1 + pick(c, 2);
        std::vector<double> O(columns * rows);
        for (size_t i = 0; i < rows; ++i) {
            O[i] = 50 + 500 * uniform(c);
            O[i + rows] = 1e5 * uniform(c);
            O[i + 2 * rows] = uniform(c);
            // Dividing by radius squared times length keeps the expected number of molecules
            // bounded however large the cylinder is. For radius 1 and length 2 the value times
            // that product stays below 0.2 + 20.
            O[i + 3 * rows] = 0.1 + 20 * uniform(c) / (k.radius * k.radius * k.length);
            if (k.graphs) O[i + 4 * rows] = static_cast<double>(pick(g, graphCount + 1));
        }
        if (chance(c, 10)) O[pick(c, O.size())] = pickFrom(c, kOdd);
        std::vector<double> alive;
        if (k.first > 0) {
            for (size_t i = pick(c, 4); i > 0; --i) {
                const double row = static_cast<double>(pick(c, rows));
                alive.insert(alive.end(), {0, 0, 0, 0.5, static_cast<double>(100 + i), row});
                if (k.graphs) {
                    alive.insert(alive.end(), {O[static_cast<size_t>(row) + 4 * rows] > 0 ? 1.0 : 0.0, 0.5});
                }
            }
            if (chance(c, 10) && !alive.empty()) alive[pick(c, alive.size())] = pickFrom(c, kOdd);
        }
        // The next number must lie above those in use. Open molecules carried over are numbered
        // 101 to 103, so with n = 4 a continued run goes on at 205; a fresh run with n = 4 goes on
        // at 5.
        k.next = static_cast<double>(n + 1 + 200 * (k.first > 0));
        const size_t width = k.graphs ? 8 : 6;
        k.in.push_back(doubles(O, {rows, columns}));
        k.in.push_back(doubles(alive, {alive.empty() ? 0u : width, alive.size() / width}));
        k.in.push_back(emu::makeDouble(chance(c, 5) ? pickFrom(c, kOdd) : k.next));
        k.nlhs = static_cast<int>(pick(c, 7));
        // The draw from c above is made and then overwritten. Skipping it would shift c's later
        // draws, and a call with graphs would change the calls after it. Graphs allow two more
        // outputs, hence 9 in place of 7.
        if (k.graphs) k.nlhs = static_cast<int>(pick(g, 9));
    } else {
        k.nlhs = static_cast<int>(pick(c, 5));
        if (k.graphs) k.nlhs = static_cast<int>(pick(g, 7));
    }
    if (k.graphs) {
        mxArray *cell = emu::makeCell({1, graphCount});
        for (size_t j = 0; j < graphCount; ++j) emu::setCell(cell, j, graph(g));
        k.in.push_back(cell);
    }
    if (chance(c, 5)) k.in[pick(c, k.in.size())] = wrongInput(c);
    if (chance(c, 3)) k.in.resize(pick(c, k.in.size() + 2), nullptr);
    for (mxArray *&a : k.in)
        if (a == nullptr) a = emu::makeDouble(1);
    // A call of two scalars has another form, which checkResult knows by its two inputs and
    // accepts without looking at the result.
    if (chance(c, 3)) k.in = {emu::makeDouble(static_cast<double>(pick(c, 5))), emu::makeDouble(pickFrom(c, kOdd))};
    return k;
}


// What a successful call of the simulation must hold to.
std::string checkResult(const Call &k, const emu::CallResult &r) {
    if (k.detect) return checkDetect(k, r);
    if (k.in.size() == 2) return "";
    const double *P = static_cast<const double *>(mxGetData(k.in[0]));
    const double k0 = P[4], ch = P[5];
    // Counts the bins touched by the steps first to first + steps - 1, with partly covered bins at
    // both ends included. First 16384, 100 steps and 50 steps per bin give 329 - 327 + 1 = 3.
    const double bins = floor((k.first + k.steps - 1) / k0) - floor(k.first / k0) + 1;
    const std::vector<size_t> dims = emu::dimensions(r.outputs[0]);
    if (dims.size() != 2 || dims[0] != bins || dims[1] != ch) return "counts of the wrong shape";
    double total = 0;
    for (double v : valuesOf(r.outputs[0])) {
        if (!(v >= 0 && v == floor(v))) return "a count not a whole number";
        total += v;
    }
    if (r.outputs.size() > 2 && r.outputs[2] != nullptr) {
        const std::vector<double> t = valuesOf(r.outputs[2]);
        if (P[10] == 1 && t.size() != total) return "photons and counts disagree";
        const double end = (k.first + k.steps) * P[3];
        // A photon lies after the start of the first step and no later than the end of the last.
        // The relative slack of 1e-12 allows for rounding in the products; for a run from step 0
        // the lower bound is exactly 0.
        for (size_t i = 0; i < t.size(); ++i)
            if (!(t[i] > k.first * P[3] * (1 - 1e-12) && t[i] <= end * (1 + 1e-12))) return "a photon outside the call's steps";
    }
    const size_t stride = k.graphs ? 6 : 4;
    if (r.outputs.size() > 1 && r.outputs[1] != nullptr) {
        const std::vector<double> s = valuesOf(r.outputs[1]);
        for (size_t j = 0; j + 3 < s.size(); j += stride)
            if (!(s[j] * s[j] + s[j + 1] * s[j + 1] <= P[1] * P[1] * (1 + 1e-12) &&
                  fabs(s[j + 2]) <= 0.5 * P[2] * (1 + 1e-12) && s[j + 3] > 0))
                return "a state outside the cylinder";
    }
    if (k.open && r.outputs.size() > 4 && r.outputs[4] != nullptr) {
        const std::vector<double> s = valuesOf(r.outputs[4]);
        // An open molecule has two numbers more than a counted one, so the stride is 6, or 8 with
        // graphs. Its position and the positive fourth number obey the same rule as above.
        for (size_t j = 0; j + 5 < s.size(); j += stride + 2)
            if (!(s[j] * s[j] + s[j + 1] * s[j + 1] <= P[1] * P[1] * (1 + 1e-12) &&
                  fabs(s[j + 2]) <= 0.5 * P[2] * (1 + 1e-12) && s[j + 3] > 0))
                return "an open molecule outside the cylinder";
    }
    if (k.graphs) {
        const size_t at = k.open ? 6 : 4;
        if (r.outputs.size() > at && r.outputs[at] != nullptr) {
            for (double v : valuesOf(r.outputs[at]))
                if (!(v >= 0 && v <= 64 && v == floor(v))) return "a photon's state not a whole number";
        }
        if (r.outputs.size() > at + 1 && r.outputs[at + 1] != nullptr) {
            // The table has four columns stored one after another, so its first m values are the
            // times. Equal neighbours pass, a NaN does not.
            const std::vector<double> e = valuesOf(r.outputs[at + 1]);
            const size_t m = e.size() / 4;
            for (size_t i = 1; i < m; ++i)
                if (!(e[i - 1] <= e[i])) return "changes of state out of time order";
        }
    }
    return "";
}

// Filled before the alarm is set, because the signal handler may not format text: snprintf is not
// safe to call there, write and _exit are.
char hangMessage[160];

void onHang(int) {
    const ssize_t ignored = write(2, hangMessage, strlen(hangMessage));
    (void)ignored;
    // Ends at once without exit handlers or flushing of stdio, since the interrupted call may have
    // left either in any state.
    _exit(1);
}

}  // namespace

int main(int argc, char **argv) {
    const unsigned long long calls = option(argc, argv, "--calls", "VELQUOR_FUZZ_CALLS", 10000);
    const unsigned long long seed = option(argc, argv, "--seed", "VELQUOR_FUZZ_SEED", 1);
    // Both streams follow from the one seed, yet start differently, so the choices about states do
    // not mirror the others.
    std::mt19937_64 engine(seed), stateEngine(seed ^ 0x5157A7E5ULL);
    Choices c, g;
    c.engine = &engine;
    g.engine = &stateEngine;
    emu::Module module = emu::load(PHOTONSIM_MEX);
    std::map<std::string, unsigned long long> endings;
    unsigned long long failures = 0;
    signal(SIGALRM, onHang);
    for (unsigned long long i = 0; i < calls && failures < 10; ++i) {
        if (chance(c, 2)) {
            const emu::CallResult r = emu::clear(module);
            if (!r.problems.empty()) {
                ++failures;
                fprintf(stderr, "fuzz_photonsim: clear before call %llu: %s\n", i, r.problems.front().c_str());
            }
            module = emu::load(PHOTONSIM_MEX);
        }
        Call k = chance(c, 4) ? generateDetect(c) : generate(c, g);
        const bool hostFails = chance(c, 3);
        // The number picks which of the first four creations fails. A call may make fewer, so the
        // order is withdrawn after it; otherwise the failure would strike a later call. The text
        // must stay the one that the check of messages below accepts.
        if (hostFails) emu::failOperation("mxCreateDoubleMatrix_730", static_cast<int>(1 + pick(c, 4)), "host out of memory");
        snprintf(hangMessage, sizeof hangMessage, "fuzz_photonsim: call %llu of seed %llu hangs\n", i, seed);
        if (getenv("FUZZ_TRACE")) {
            fprintf(stderr, "call %llu:", i);
            for (mxArray *a : k.in) {
                fprintf(stderr, " [");
                if (emu::classOf(a) == mxDOUBLE_CLASS) for (double v : valuesOf(a)) fprintf(stderr, " %.6g", v);
                fprintf(stderr, " ]");
            }
            fprintf(stderr, "\n");
        }
        alarm(30);
        const emu::CallResult r = emu::call(module, k.nlhs, k.in);
        alarm(0);
        emu::failOperation("", 0, "");
        std::string bad;
        if (!r.problems.empty()) bad = r.problems.front();
        // The control words are read right after the call and then reset, so that one call's
        // change is reported once and does not carry over into the next.
        const uint16_t control = x87ControlWord();
        const uint32_t csr = mxcsr();
        resetFpuState();
        // The low six bits of MXCSR are sticky exception flags that ordinary arithmetic raises, so
        // they are masked out. Rounding, exception masks and the flush modes must be at their
        // defaults.
        if (bad.empty() && (control != kX87DefaultControl || (csr & ~0x3Fu) != kMxcsrDefault)) {
            bad = "floating-point control changed";
        }
        if (bad.empty() && r.failed && r.error.rfind("photonsim: ", 0) != 0 && r.error != "host out of memory") {
            bad = "a message not photonsim's: " + r.error;
        }
        if (bad.empty() && !r.failed) bad = checkResult(k, r);
        if (!bad.empty() && getenv("FUZZ_DUMP")) {
            for (mxArray *a : k.in) {
                fprintf(stderr, "[");
                // 17 significant digits bring back the exact double when read in again, which the
                // 6 digits of the trace do not. Inputs of other classes show as empty brackets.
                if (emu::classOf(a) == mxDOUBLE_CLASS) for (double v : valuesOf(a)) fprintf(stderr, " %.17g", v);
                fprintf(stderr, " ]\n");
            }
        }
        if (!bad.empty()) {
            ++failures;
            fprintf(stderr, "fuzz_photonsim: call %llu of seed %llu (%zu inputs, %d outputs): %s\n", i, seed,
                    k.in.size(), k.nlhs, bad.c_str());
        }
        ++endings[r.failed ? r.error.substr(0, 60) : std::string("result")];
        // Must follow the checks and the dump, which still read the inputs of the call.
        emu::releaseTestArrays();
    }
    const emu::CallResult r = emu::clear(module);
    if (!r.problems.empty() || emu::hostArrayCount() != 0) {
        ++failures;
        fprintf(stderr, "fuzz_photonsim: arrays left at the end\n");
    }
    for (const auto &e : endings) printf("  %7llu  %s\n", e.second, e.first.c_str());
    printf("fuzz_photonsim: seed %llu, %llu calls, %llu failed\n", seed, calls, failures);
    return failures == 0 ? 0 : 1;
}
