/*
 * Decides whether a finished call ended as it may, and returns an empty string if so, or else a
 * description of the first violation. checkOutcome looks at the host's accounting, then passes the
 * call to the model of its target, which works out the expected banner, error or result from the
 * inputs. The tests in each model follow the precedence of the errors, so reordering them changes
 * which message is expected. A misbehaving host permits extra errors, and sample-dependent values
 * are checked only if the samples were sound.
 */
#include "outcome.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "hostile_host.h"

namespace {

// These texts are compared whole, so a change of wording in a deliverable must be made here too.
const char kRandnMessage[] = "The host's randn did not return a real single 3-by-N matrix.";
const char kPoolMessage[] = "The host's random generator did not return 65536 real single values.";
const char kBanner[] =
    "\nSingle molecule trajectory (free Brownian motion).\n\n"
    "\tdyewalk 1.0.0.36, part of the Velquor simulator.\n\n";

bool isPositiveRealScalar(const mxArray *a) {
    const mxClassID cls = emu::classOf(a);
    return (cls == mxDOUBLE_CLASS || cls == mxSINGLE_CLASS) && mxGetNumberOfElements(a) == 1 &&
           !mxIsComplex(a) && mxGetScalar(a) > 0;
}

// N = T/dt at extended precision rounded to double, then to the nearest
// integer with halves away from zero; INT32_MIN when that does not fit.
int64_t stepCount(double t, double dt) {
    // The second rounding can produce a half: with the dt of 1.9991688575138085 in calls.cpp the
    // quotient is 69.5 and gives 70 steps, where double arithmetic alone would give 69.
    const double q = static_cast<double>(static_cast<long double>(t) / dt);
    // Written as a negation so that the NaN of infinity over infinity also ends here.
    if (!(q < 2147483647.5)) return INT32_MIN;
    return static_cast<int64_t>(round(q));
}

// Inside the closed cylinder, with the margin 1 + 2^-20 on the radius
// squared that single rounding of wall points needs.
bool inside(const float *p, float r, float h) {
    // Squares of singles fit exactly in the 64-bit significand of the x87 format and cannot
    // overflow there. The flat ends have no margin, and a NaN coordinate makes the result false.
    const long double x = p[0], y = p[1], z = p[2], rr = r;
    return x * x + y * y <= (1 + 0x1p-20L) * (rr * rr) && fabsl(z) <= 0.5L * h;
}

bool hasNaN(const float *p) { return isnan(p[0]) || isnan(p[1]) || isnan(p[2]); }

// The margin holds for coordinates of full precision: not where the radius
// or the half length is subnormal in single precision.
bool marginApplies(float r, float h) { return !(r < 0x1p-100f) && !(h < 0x1p-100f); }

bool sameBits(float a, float b) { return memcmp(&a, &b, sizeof a) == 0; }

std::string failedWith(const emu::CallResult &r) {
    return r.failed ? "failed with \"" + r.error + "\"" : std::string("succeeded");
}

std::string expectError(const emu::CallResult &r, const char *message) {
    if (r.failed && r.error == message) return "";
    return std::string("expected \"") + message + "\", " + failedWith(r);
}

// The first output slot holds a real single array of these dimensions, and
// the other slots are empty.
std::string expectResult(const emu::CallResult &r, const std::vector<size_t> &dims) {
    if (r.failed) return "expected a result, " + failedWith(r);
    for (size_t i = 1; i < r.outputs.size(); ++i)
        if (r.outputs[i] != nullptr) return "filled output slot " + std::to_string(i + 1);
    const mxArray *out = r.outputs[0];
    if (out == nullptr) return "no result in the first output slot";
    if (emu::classOf(out) != mxSINGLE_CLASS || mxIsComplex(out)) return "result not real single";
    if (emu::dimensions(out) != dims) return "result of the wrong dimensions";
    return "";
}

std::string checkDyewalk(const FuzzCall &call, const emu::CallResult &r, bool hostile, bool sound) {
    const std::vector<mxArray *> &in = call.inputs;
    if (in.empty()) {
        if (r.failed || r.printed != kBanner) return "no banner: " + failedWith(r);
        for (const mxArray *o : r.outputs)
            if (o != nullptr) return "the banner call assigned an output";
        return "";
    }
    // The number of inputs goes before the number of outputs: 4 inputs with 2 outputs must report
    // the inputs.
    if (in.size() != 5 && in.size() != 6) return expectError(r, "Invalid number of inputs.");
    if (call.nlhs > 1) return expectError(r, "Invalid number of outputs.");
    for (int i = 0; i < 5; ++i)
        if (!isPositiveRealScalar(in[i])) return expectError(r, "Positive real scalar expected.");
    const float radius = static_cast<float>(mxGetScalar(in[1]));
    const float length = static_cast<float>(mxGetScalar(in[2]));
    const int64_t n = stepCount(mxGetScalar(in[3]), mxGetScalar(in[4]));

    // The host's randn runs first, then the start point is checked, and only
    // then are uniform samples drawn.
    if (hostile && r.failed && (r.error == kRandnMessage || r.error == kHostileHostError)) return "";
    if (in.size() == 6) {
        const mxArray *p = in[5];
        const bool valid = emu::classOf(p) == mxSINGLE_CLASS && mxGetNumberOfElements(p) == 3 &&
                           !mxIsComplex(p) && inside(static_cast<const float *>(mxGetData(p)), radius, length);
        if (!valid) return expectError(r, "Invalid start point.");
    }
    // An error raised by rand needs no test here, as the one above accepts it whichever generator
    // raised it.
    if (hostile && r.failed && r.error == kPoolMessage) return "";

    // n is 0 for a quotient below 0.5 and INT32_MIN for one too large; neither walks a step.
    if (n < 1) {
        // Whatever randn answers for no steps is the result.
        if (hostile) return r.failed ? "expected a result, " + failedWith(r) : "";
        return expectResult(r, {3, 0});
    }
    const std::string shape = expectResult(r, {3, static_cast<size_t>(n)});
    // Returns the shape violation or, when shape is empty, success without looking at the values.
    if (!shape.empty() || !sound || !marginApplies(radius, length)) return shape;
    const std::vector<float> p = emu::singles(r.outputs[0]);
    for (int64_t k = 0; k < n; ++k) {
        // Columns lie one after another, so column 2 is elements 3 to 5. NaN is tested first
        // because inside would reject it.
        const float *column = &p[3 * k];
        if (!hasNaN(column) && !inside(column, radius, length))
            return "column " + std::to_string(k + 1) + " lies outside the cylinder";
    }
    return "";
}

// What a sound host's samples make of one rate.
std::string checkCount(float lambda, float count) {
    uint32_t bits;
    memcpy(&bits, &count, 4);
    const bool whole = count == truncf(count);
    // NaN goes first, as it fails the comparisons below. -0.0 equals 0, so it takes the zero
    // branch and must keep its sign.
    if (isnan(lambda)) return isnan(count) ? "" : "NaN rate gave a number";
    if (lambda == 0) return sameBits(count, lambda) ? "" : "zero rate not returned unchanged";
    // Compared as bits, because NaN does not even equal itself and isnan would accept other
    // patterns.
    if (lambda < 0) return bits == 0xFFC00000u ? "" : "negative rate did not give 0xFFC00000";
    // A rate of 35.999996 must give a count of at least 0, while from 36 up a negative whole
    // number is accepted.
    if (lambda < 36) return whole && count >= 0 && isfinite(count) ? "" : "count not a whole number >= 0";
    if (isinf(lambda)) return isnan(count) || count == INFINITY ? "" : "infinite rate gave a finite count";
    return whole && isfinite(count) ? "" : "normal approximation not a whole number";
}

std::string checkPoisdraw(const FuzzCall &call, const emu::CallResult &r, bool hostile, bool sound) {
    const std::vector<mxArray *> &in = call.inputs;
    if (in.size() != 1) return expectError(r, "Invalid number of inputs.");
    if (call.nlhs > 1) return expectError(r, "Too many output arguments.");
    if (emu::classOf(in[0]) != mxSINGLE_CLASS || mxIsComplex(in[0]))
        return expectError(r, "Lambda must be real single(s).");
    const size_t n = mxGetNumberOfElements(in[0]);
    // An empty input draws no samples, so even a hostile host excuses no error when n is 0.
    if (hostile && n > 0 && r.failed && (r.error == kPoolMessage || r.error == kHostileHostError)) return "";
    const std::string shape = expectResult(r, emu::dimensions(in[0]));
    if (!shape.empty() || !sound) return shape;
    const std::vector<float> lambda = emu::singles(in[0]), counts = emu::singles(r.outputs[0]);
    for (size_t i = 0; i < n; ++i) {
        const std::string bad = checkCount(lambda[i], counts[i]);
        if (!bad.empty())
            return "element " + std::to_string(i + 1) + ": " + bad + " (rate " +
                   std::to_string(lambda[i]) + ", count " + std::to_string(counts[i]) + ")";
    }
    return "";
}

}  // namespace

std::string checkOutcome(const FuzzCall &call, const emu::CallResult &r, bool hostMisbehaved,
                         bool soundSamples) {
    if (!r.problems.empty()) return "host accounting: " + r.problems.front();
    // Odd values left in a pool by an earlier call excuse wrong values but not an error; a host
    // that misbehaves in this call can excuse both.
    const bool sound = soundSamples && !hostMisbehaved;
    return call.target == kDyewalk ? checkDyewalk(call, r, hostMisbehaved, sound)
                                   : checkPoisdraw(call, r, hostMisbehaved, sound);
}
