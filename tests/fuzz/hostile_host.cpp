#include "hostile_host.h"

#include <float.h>
#include <math.h>

#include <memory>
#include <string>
#include <vector>

#include "mexemu.h"

const char kHostileHostError[] = "Error in the user's own rand.m or randn.m, half-way through.";

namespace {

// Dimensions that the generator call asked for, from its size vector.
std::vector<size_t> requestedDims(int nrhs, mxArray *prhs[]) {
    std::vector<size_t> dims = {0, 0};
    if (nrhs < 1 || emu::classOf(prhs[0]) != mxDOUBLE_CLASS) return dims;
    const double *v = static_cast<const double *>(mxGetData(prhs[0]));
    for (size_t i = 0; i < 2 && i < mxGetNumberOfElements(prhs[0]); ++i)
        dims[i] = v[i] > 0 ? static_cast<size_t>(v[i]) : 0;
    return dims;
}

enum Answer { kNormal, kOddValues, kDouble, kOffByOne, kEmpty, kNone, kComplex, kWrongShape, kRaise, kAnswers };

// How one generator behaves during one call. A user's rand.m behaves the
// same way at every call (a rand.m returning ones always does); one that
// fails now and then does not.
struct Plan {
    bool fixed;    // every answer as below, else each answer picked afresh
    Answer how;
    bool oneValue; // odd values: the whole answer holds this one value
    float value;
};

// Values no real generator gives. The last uniform, the largest single below
// 1, is a real sample; an answer of nothing else would take a counting loop
// 6e8 draws, so it only comes here and there.
const float kOddUniforms[] = {0.0f, 1.0f, 0x1.000002p0f, 2.0f, -0.5f, INFINITY, -INFINITY,
                              NAN, FLT_MAX, 1e-45f, 0x1.fffffep-1f};
const float kOddNormals[] = {INFINITY, -INFINITY, NAN, FLT_MAX, -FLT_MAX, 1e30f, 0.0f};

float oddValue(Choices &c, bool uniform, bool everywhere) {
    if (!uniform) return pickFrom(c, kOddNormals);
    return kOddUniforms[pick(c, everywhere ? 10 : 11)];
}

// Half the answers are the host's own; odd values come most often, as only
// they reach the arithmetic.
Plan pickPlan(Choices &c, bool uniform) {
    Plan p{chance(c, 50), kNormal, false, 0.0f};
    if (chance(c, 50)) p.how = chance(c, 40) ? kOddValues : static_cast<Answer>(1 + pick(c, kAnswers - 1));
    p.oneValue = chance(c, 40);
    p.value = oddValue(c, uniform, true);
    return p;
}

// The host's own answer with odd values: a few here and there, or all one.
mxArray *withOddValues(Choices &c, const Plan &plan, const std::string &name, int nrhs, mxArray *prhs[]) {
    mxArray *a = emu::hostGenerator(name, nrhs, prhs);
    const size_t n = mxGetNumberOfElements(a);
    if (emu::classOf(a) != mxSINGLE_CLASS || n == 0) return a;
    float *p = static_cast<float *>(mxGetData(a));
    if (plan.oneValue) {
        for (size_t i = 0; i < n; ++i) p[i] = plan.value;
    } else {
        for (uint64_t k = 1 + pick(c, 16); k > 0; --k) p[pick(c, n)] = oddValue(c, name == "rand", false);
    }
    return a;
}

struct Hostile {
    Choices *choices;
    HostileAnswers *seen;
    Plan plans[2];  // rand, randn
};

mxArray *answer(Hostile &h, const std::string &name, int nrhs, mxArray *prhs[]) {
    Choices &c = *h.choices;
    const bool uniform = name == "rand";
    const Plan plan = h.plans[uniform ? 0 : 1].fixed ? h.plans[uniform ? 0 : 1] : pickPlan(c, uniform);
    if (plan.how == kNormal) return emu::hostGenerator(name, nrhs, prhs);
    h.seen->misbehaved = true;
    // Before anything in this frame owns memory: the jump skips destructors.
    if (plan.how == kRaise) emu::raise(kHostileHostError);
    std::vector<size_t> dims = requestedDims(nrhs, prhs);
    // A pool keeps a block for later calls; the trajectory matrix is this
    // call's only.
    if (plan.how == kOddValues && dims[0] * dims[1] == 65536) h.seen->oddValues = true;
    switch (plan.how) {
    case kOddValues: return withOddValues(c, plan, name, nrhs, prhs);
    case kDouble: return emu::makeHostArray(mxDOUBLE_CLASS, dims);
    case kOffByOne:
        dims[0] = dims[0] == 0 || chance(c, 50) ? dims[0] + 1 : dims[0] - 1;
        return emu::makeHostArray(mxSINGLE_CLASS, dims);
    case kEmpty: return emu::makeHostArray(mxSINGLE_CLASS, {0, 0});
    case kNone: return nullptr;
    case kComplex: return emu::makeHostArray(mxSINGLE_CLASS, dims, true);
    case kWrongShape:
        return emu::makeHostArray(mxSINGLE_CLASS, chance(c, 50) ? std::vector<size_t>{dims[1], dims[0]}
                                                                : std::vector<size_t>{1, dims[0] * dims[1]});
    default: return nullptr;
    }
}

}  // namespace

void installHostileHost(Choices *choices, HostileAnswers *seen) {
    const auto h = std::make_shared<Hostile>(Hostile{choices, seen, {pickPlan(*choices, true), pickPlan(*choices, false)}});
    emu::setGeneratorHook([h](const std::string &name, int nrhs, mxArray *prhs[]) {
        return answer(*h, name, nrhs, prhs);
    });
}
