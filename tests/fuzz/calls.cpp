/*
 * Turns a stream of decisions into one call of either target, and renders a call as text for a
 * failure report. generateCall picks the target, output count and host behaviour, then fills the
 * inputs with arbitrary arrays or through the target's own builder, which leans towards arguments
 * that get past the first checks. Long walks are cut at the end, once the inputs are final.
 * Decisions come from the one Choices as the code reaches them, so adding, removing or moving a
 * draw changes which calls a seed or byte string gives.
 */
#include "calls.h"

#include <float.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <utility>

namespace {

const double kInf = INFINITY;

// Values that matter for any numeric argument; a sign is picked separately.
const double kValues[] = {
    0.0, 4.9406564584124654e-324, 2.2250738585072009e-308, 2.2250738585072014e-308,
    1.401298464324817e-45, 1e-46, 1.1754942106924411e-38, 1.1754943508222875e-38,
    1e-300, 1e-60, 1e-20, 1e-9, 0.001, 0.1, 0.25, 0.4, 0.5, 1, 1.5, 2, 2.4, 2.5, 3, 7, 10,
    35, 35.5, 35.999996185302734, 36, 36.000003814697266, 37, 100, 1e4, 16777216, 33554436,
    2147483647.5, 3e9, 3.4028234663852886e38, 3.4028235677973366e38, 1e39, 1e300,
    1.7976931348623157e308, kInf, NAN};

// Rates for poisdraw, most of them cheap to count.
const float kRates[] = {
    NAN, 0.0f, -0.0f, -1.0f, -INFINITY, -1e-45f, 1e-45f, 1.1754942e-38f, 1e-30f, 0.001f, 0.5f,
    1, 2, 3, 10, 35, 35.5f, 35.999996f, 36, 36.000004f, 37, 100, 1e4f, 1e6f, 16777216.0f,
    33554432.0f, 1e30f, FLT_MAX, INFINITY};

const mxClassID kClasses[] = {mxDOUBLE_CLASS, mxSINGLE_CLASS, mxINT8_CLASS,   mxUINT8_CLASS,
                              mxINT16_CLASS,  mxUINT16_CLASS, mxINT32_CLASS,  mxUINT32_CLASS,
                              mxINT64_CLASS,  mxUINT64_CLASS, mxLOGICAL_CLASS, mxCHAR_CLASS,
                              mxCELL_CLASS,   mxSTRUCT_CLASS, mxFUNCTION_CLASS};

const std::vector<size_t> kShapes[] = {
    {1, 1}, {0, 0}, {1, 0}, {0, 1}, {0, 3}, {3, 0}, {1, 3}, {3, 1}, {1, 1, 3}, {3, 1, 1},
    {1, 2}, {1, 4}, {2, 2}, {2, 3, 4}, {1, 1, 1, 1}, {5, 1}, {0, 3, 0}, {2, 0, 5}, {7, 1, 1, 2},
    {1, 64}, {64, 1}, {8, 8}, {1, 1, 1, 3}, {3, 5, 1, 2}};

// The sign is flipped on zero as well, so 0.0 also yields -0.0, which poisdraw must hand back
// unchanged.
double signedValue(Choices &c) {
    const double v = pickFrom(c, kValues);
    return chance(c, 30) ? -v : v;
}

float signedFloat(Choices &c) { return static_cast<float>(signedValue(c)); }

// A NaN that is not the default one: signalling or with a payload.
void oddNan(Choices &c, mxClassID cls, void *p) {
    if (cls == mxDOUBLE_CLASS) {
        // The pattern is copied as bytes and not passed as a floating-point value, since an x87
        // load and store would turn a signalling NaN into a quiet one.
        const uint64_t bits[] = {0x7FF0000000000001ull, 0xFFF8000000001234ull, 0x7FF4000000000000ull};
        memcpy(p, &pickFrom(c, bits), 8);
    } else {
        const uint32_t bits[] = {0x7F800001u, 0xFFC01234u, 0x7FA00000u};
        memcpy(p, &pickFrom(c, bits), 4);
    }
}

// Writes one element at p, which needs no alignment, as each store is a memcpy or a single byte.
// The floating-point, logical and char classes return from the first switch. The integer classes
// share the table and keep only the low bits: 255 becomes 0xFF, which is -1 as int8 and 255 as
// uint8, and INT64_MIN becomes 0 in every width below 64.
void fillElement(Choices &c, mxClassID cls, unsigned char *p) {
    const int64_t ints[] = {0, 1, -1, 2, 5, 127, -128, 255, 32767, -32768, 65535, 2147483647,
                            INT64_MIN, INT64_MAX};
    switch (cls) {
    case mxDOUBLE_CLASS: {
        if (chance(c, 3)) return oddNan(c, cls, p);
        const double v = signedValue(c);
        memcpy(p, &v, 8);
        return;
    }
    case mxSINGLE_CLASS: {
        if (chance(c, 3)) return oddNan(c, cls, p);
        const float v = signedFloat(c);
        memcpy(p, &v, 4);
        return;
    }
    case mxLOGICAL_CLASS: *p = static_cast<unsigned char>(pick(c, 2)); return;
    case mxCHAR_CLASS: { const uint16_t ch = "a0 Z"[pick(c, 4)]; memcpy(p, &ch, 2); return; }
    default: break;
    }
    const int64_t v = pickFrom(c, ints);
    switch (cls) {
    case mxINT8_CLASS: case mxUINT8_CLASS: { const uint8_t b = static_cast<uint8_t>(v); memcpy(p, &b, 1); return; }
    case mxINT16_CLASS: case mxUINT16_CLASS: { const uint16_t b = static_cast<uint16_t>(v); memcpy(p, &b, 2); return; }
    case mxINT32_CLASS: case mxUINT32_CLASS: { const uint32_t b = static_cast<uint32_t>(v); memcpy(p, &b, 4); return; }
    case mxINT64_CLASS: case mxUINT64_CLASS: memcpy(p, &v, 8); return;
    default: return;  // cells and structs hold no element data here
    }
}

// The range test relies on the integer class ids being consecutive in mxClassID, from int8 to
// uint64.
bool isNumeric(mxClassID cls) { return cls == mxDOUBLE_CLASS || cls == mxSINGLE_CLASS || (cls >= mxINT8_CLASS && cls <= mxUINT64_CLASS); }

mxArray *arrayOf(Choices &c, mxClassID cls, const std::vector<size_t> &dims, bool complex) {
    mxArray *a = emu::makeArray(cls, dims, complex);
    unsigned char *p = static_cast<unsigned char *>(mxGetData(a));
    const size_t size = emu::elementSize(cls);
    if (p != nullptr && size != 0) {
        const size_t n = mxGetNumberOfElements(a);
        for (size_t i = 0; i < n; ++i) fillElement(c, cls, p + i * size);
    }
    return a;
}

// Anything at all: any class, shape and values.
mxArray *anyArray(Choices &c) {
    const mxClassID cls = pickFrom(c, kClasses);
    const bool complex = isNumeric(cls) && chance(c, 15);
    return arrayOf(c, cls, chance(c, 60) ? std::vector<size_t>{1, 1} : pickFrom(c, kShapes), complex);
}

// About 4 in 100 are an arbitrary array instead, and a quarter of the rest are single, which can
// change the value: 1e-46 becomes 0. A caller that needs the final value must read it back.
mxArray *scalarOf(Choices &c, double v) {
    if (chance(c, 4)) return anyArray(c);
    if (chance(c, 25)) return emu::makeSingle(static_cast<float>(v));
    return emu::makeDouble(v);
}

float roundedToSingle(mxArray *a) {
    return static_cast<float>(emu::classOf(a) == mxSINGLE_CLASS ? *static_cast<float *>(mxGetData(a))
                                                                 : mxGetScalar(a));
}

// A start point near the surface of the cylinder of radius r and length h
// (both as the gateway rounds them), or of a wrong form.
mxArray *startPoint(Choices &c, float r, float h) {
    const std::vector<size_t> shapes[] = {{1, 3}, {3, 1}, {1, 1, 3}};
    // Wrong class, complex, wrong element count, or anything at all. The last may be valid by
    // luck, which does no harm, as outcome.cpp judges the array itself.
    if (chance(c, 10)) {
        const std::vector<size_t> wrong[] = {{1, 2}, {1, 4}, {0, 0}, {3, 3}};
        switch (pick(c, 4)) {
        case 0: return arrayOf(c, mxDOUBLE_CLASS, {1, 3}, false);
        case 1: return emu::makeArray(mxSINGLE_CLASS, {1, 3}, true);
        case 2: return arrayOf(c, mxSINGLE_CLASS, pickFrom(c, wrong), false);
        default: return anyArray(c);
        }
    }
    float x = 0, y = 0, z = 0;
    const float half = h / 2;
    switch (pick(c, 8)) {
    case 0: break;  // the centre
    case 1:         // on the side wall at some angle
        x = static_cast<float>(r * cos(pick(c, 64) * 0.1));
        y = static_cast<float>(r * sin(pick(c, 64) * 0.1));
        break;
    case 2: {  // on or a few units in the last place beyond the wall
        x = r;
        // Up to 11 steps, enough to land on both sides of the margin on the squared radius in
        // outcome.cpp. For r = 1 a step adds 2^-23 to x and about 2^-22 to its square, so 3 steps
        // are still inside and 4 are just outside.
        for (uint64_t k = pick(c, 12); k > 0; --k) x = nextafterf(x, INFINITY);
        if (chance(c, 50)) std::swap(x, y);
        break;
    }
    case 3: z = chance(c, 50) ? half : -half; break;
    // For an ordinary length only +half moved towards infinity leaves the cylinder; the other
    // three combinations step inwards.
    case 4: z = nextafterf(chance(c, 50) ? half : -half, chance(c, 50) ? INFINITY : 0.0f); break;
    case 5: x = r * 0.5f; y = -r * 0.25f; z = half * 0.75f; break;
    case 6: {
        const float odd[] = {NAN, INFINITY, -INFINITY, FLT_MAX, 1e-45f, -0.0f};
        (chance(c, 50) ? x : z) = pickFrom(c, odd);
        break;
    }
    default: x = signedFloat(c); y = signedFloat(c); z = signedFloat(c); break;
    }
    if (chance(c, 30)) x = -x;
    if (chance(c, 30)) z = -z;
    return emu::makeSingles({x, y, z}, pickFrom(c, shapes));
}

// Must agree with the test of the same name in outcome.cpp: scalars that pass there but not here
// would keep a walk of full length. NaN fails the last comparison and infinity passes.
bool isPositiveRealScalar(const mxArray *a) {
    const mxClassID cls = emu::classOf(a);
    return (cls == mxDOUBLE_CLASS || cls == mxSINGLE_CLASS) && mxGetNumberOfElements(a) == 1 &&
           !mxIsComplex(a) && mxGetScalar(a) > 0;
}

// Five valid scalars whose walk would be long get a duration of a few steps.
void boundSteps(Choices &c, FuzzCall &call) {
    if (call.inputs.size() != 5 && call.inputs.size() != 6) return;
    for (int i = 0; i < 5; ++i)
        if (!isPositiveRealScalar(call.inputs[i])) return;
    const double t = mxGetScalar(call.inputs[3]), dt = mxGetScalar(call.inputs[4]);
    const double q = t / dt;
    // From 2147483647.5 up the step count does not fit in 32 bits and no step is walked, so such
    // quotients stay, as does the NaN of infinity over infinity, which fails both comparisons.
    // With T = 10000 and dt = 1, q is in the range and T becomes 100 at most.
    if (q >= kMaxSteps && q < 2147483647.5) {
        const double steps[] = {0.4, 1, 2.5, 7, 100};
        call.inputs[3] = emu::makeDouble(dt * pickFrom(c, steps));
    }
}

void dyewalkInputs(Choices &c, FuzzCall &call) {
    const double diffusion[] = {1e-300, 1e-60, 1e-9, 0.005, 0.5, 1, 50, 5000, 1e30,
                                3.4028234663852886e38, 1e300, kInf};
    // 1e-46 is a positive double but rounds to zero in single, and 1e39 rounds to infinity, so as
    // doubles both pass the scalar check and become extreme dimensions. Made single by scalarOf,
    // 1e-46 is already zero and is refused.
    const double lengths[] = {1e-46, 1.401298464324817e-45, 1e-40, 1e-9, 0.3, 0.7, 1, 2, 3,
                              1e4, 1e30, 3.4028234663852886e38, 1e39, kInf};
    // With 69.5 steps of 1.9991688575138085, T/dt rounded from extended to
    // double is 69.5, in double alone just below it.
    const double timeSteps[] = {1,      0.5, 1e-3, 0.1, 3, 1.9991688575138085, 1e-300,
                                4.9406564584124654e-324, 1e300, kInf};
    // Halves round away from zero: 0.4 gives no step, 0.5 gives 1, 2.4 gives 2 and 2.5 gives 3.
    // The largest, 4000, stays under kMaxSteps.
    const double stepCounts[] = {0.4, 0.5, 1, 2, 2.4, 2.5, 3, 7, 69.5, 100, 1000, 4000};
    const double dt = pickFrom(c, timeSteps);
    double t;
    switch (pick(c, 8)) {
    case 0: t = kInf; break;
    case 1: t = 3e9 * dt; break;
    case 2: t = 2147483647.5 * dt; break;
    default: t = pickFrom(c, stepCounts) * dt; break;
    }
    // A braced list is evaluated left to right, which fixes the order of the draws.
    call.inputs = {scalarOf(c, pickFrom(c, diffusion)), scalarOf(c, pickFrom(c, lengths)),
                   scalarOf(c, pickFrom(c, lengths)), scalarOf(c, t), scalarOf(c, dt)};
    if (chance(c, 50)) {
        // Near the surface of the cylinder that inputs 2 and 3 describe.
        const bool readable = mxGetNumberOfElements(call.inputs[1]) > 0 &&
                              mxGetNumberOfElements(call.inputs[2]) > 0;
        // Read back because scalarOf may have rounded or replaced the value. If either array is
        // empty any size will do, since the scalar check refuses the call.
        const float r = readable ? roundedToSingle(call.inputs[1]) : 1.0f;
        const float h = readable ? roundedToSingle(call.inputs[2]) : 2.0f;
        call.inputs.push_back(startPoint(c, r, h));
    }
}

void poisdrawInputs(Choices &c, FuzzCall &call) {
    if (chance(c, 10)) {
        call.inputs = {anyArray(c)};
        return;
    }
    std::vector<size_t> dims = pickFrom(c, kShapes);
    if (chance(c, 3)) dims = {1 + pick(c, 3000), 1};  // enough draws to cross blocks
    mxArray *a = emu::makeArray(mxSINGLE_CLASS, dims, chance(c, 3));
    float *p = static_cast<float *>(mxGetData(a));
    const float common = pickFrom(c, kRates);
    for (size_t i = 0, n = mxGetNumberOfElements(a); i < n; ++i)
        p[i] = chance(c, 70) ? common : pickFrom(c, kRates);
    call.inputs = {a};
}

}  // namespace

FuzzCall generateCall(Choices &c) {
    FuzzCall call;
    call.target = chance(c, 50) ? kPoisdraw : kDyewalk;
    const int outputs[] = {1, 1, 1, 1, 1, 1, 0, 0, 2, 3};
    call.nlhs = pickFrom(c, outputs);
    call.hostileHost = chance(c, 30);
    if (chance(c, 25)) {
        for (uint64_t n = pick(c, 9); n > 0; --n) call.inputs.push_back(anyArray(c));
    } else if (call.target == kDyewalk) {
        dyewalkInputs(c, call);
    } else {
        poisdrawInputs(c, call);
    }
    // Needed after arbitrary inputs too, which can happen to be five positive scalars with a very
    // long walk. It comes last because it reads the final T and dt.
    if (call.target == kDyewalk) boundSteps(c, call);
    return call;
}

static std::string describeArray(const mxArray *a) {
    char buf[64];
    const mxClassID cls = emu::classOf(a);
    std::string s = "class " + std::to_string(cls) + " ";
    const std::vector<size_t> dims = emu::dimensions(a);
    for (size_t i = 0; i < dims.size(); ++i) s += (i ? "x" : "") + std::to_string(dims[i]);
    if (mxIsComplex(a)) s += " complex";
    const size_t n = mxGetNumberOfElements(a);
    const void *p = mxGetData(a);
    if ((cls == mxDOUBLE_CLASS || cls == mxSINGLE_CLASS) && p != nullptr) {
        s += " [";
        for (size_t i = 0; i < n && i < 6; ++i) {
            const double v = cls == mxDOUBLE_CLASS ? static_cast<const double *>(p)[i]
                                                   : static_cast<const float *>(p)[i];
            // 17 significant digits let a double be read back exactly, and with sign, point and
            // exponent they fit easily in the buffer.
            snprintf(buf, sizeof buf, "%s%.17g", i ? " " : "", v);
            s += buf;
        }
        s += n > 6 ? " ...]" : "]";
    }
    return s;
}

// Reads the input arrays, so it must run before emu::releaseTestArrays frees them.
std::string describeCall(const FuzzCall &call) {
    std::string s = call.target == kDyewalk ? "dyewalk" : "poisdraw";
    s += " with " + std::to_string(call.nlhs) + " outputs";
    if (call.hostileHost) s += ", hostile host";
    s += ", inputs:";
    for (const mxArray *a : call.inputs) s += "\n    " + describeArray(a);
    return s;
}
