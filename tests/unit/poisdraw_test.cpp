// poisdraw's gateway and the Poisson sampler, with scripted samples.
#include <math.h>
#include <string.h>

#include <limits>

#include "emulation.h"
#include "fpu.h"

namespace {

uint32_t bitsOf(float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}
float fromBits(uint32_t b) {
    float f;
    memcpy(&f, &b, 4);
    return f;
}

const float kInf = std::numeric_limits<float>::infinity();
const uint32_t kNegativeRateBits = 0xFFC00000u;

class Poisdraw : public DeliverableTest {
protected:
    Poisdraw() : DeliverableTest(POISDRAW_MEX) {}
    std::vector<float> draw(const std::vector<float> &rates, emu::CallResult *out = nullptr) {
        const emu::CallResult r = ok(1, {emu::makeSingles(rates, {1, rates.size()})});
        if (out) *out = r;
        return emu::singles(r.outputs[0]);
    }
};

TEST_F(Poisdraw, SamplerAnswersAndTheSamplesEachAnswerConsumes) {
    // Each rate is followed, in draw order, by two probes: the rate 100 with
    // the next normal sample 1.5 (115 only if the case took exactly its
    // normals) and the rate 1 with the next uniforms 0.9, 0.1 (1 only if the
    // case took exactly its uniforms).
    struct Case {
        float lambda;
        std::vector<float> uniforms, normals;
        uint32_t expected;
    } cases[] = {
        {1, {0.5f, 0.5f}, {}, bitsOf(1)},
        {2, {0.5f, 0.5f, 0.5f}, {}, bitsOf(2)},
        {fromBits(1), {0.999f}, {}, bitsOf(0)},        // smallest subnormal
        {35.999996f, {1e-20f}, {}, bitsOf(0)},          // below 36: counting
        // The 25th logarithm brings the sum to 0 or below at 64 bits, but
        // not a sum rounded to double after every step: the count is 24.
        {35.5f,
         {0x1.c6b75ep-1f, 0x1.f4c5bp-4f,  0x1.abbc54p-2f, 0x1.c5ea42p-1f, 0x1.af40a8p-3f,
          0x1.c2a55ep-1f, 0x1.68a81ep-1f, 0x1.dc52f2p-1f, 0x1.9b386cp-2f, 0x1.98db4p-6f,
          0x1.f5b956p-1f, 0x1.9ac4a6p-1f, 0x1.1746c6p-1f, 0x1.7a137ap-1f, 0x1.18d43cp-2f,
          0x1.7101a6p-1f, 0x1.3a521cp-2f, 0x1.826412p-1f, 0x1.274902p-1f, 0x1.d32cdcp-2f,
          0x1.0c5f16p-1f, 0x1.01c8fap-1f, 0x1.8409acp-2f, 0x1.6b4beap-1f, 0x1.efe326p-26f},
         {},
         bitsOf(24)},
        // The logarithms at 64 bits: with ln 2 rounded to double in them the
        // 13th sum would stay above 0.
        {35.5f,
         {0x1.c60668p-3f, 0x1.8ed304p-2f, 0x1.948046p-1f, 0x1.d17cep-5f, 0x1.096faap-1f,
          0x1.c228f6p-1f, 0x1.b04bep-5f, 0x1.1a2dd8p-3f, 0x1.ac6084p-2f, 0x1.0be102p-1f,
          0x1.301144p-2f, 0x1.77e3e4p-2f, 0x1.56fe82p-30f},
         {},
         bitsOf(12)},
        {36, {}, {0.5f}, bitsOf(39)},                   // 36: normal approximation
        {100, {}, {1.5f}, bitsOf(115)},
        {100, {}, {0.75f}, bitsOf(107)},                // 107.5 truncates to 107
        {100, {}, {-0.25f}, bitsOf(97)},                // 97.5 truncates to 97
        {100, {}, {-0x1p-60f}, bitsOf(99)},             // just below 100 at 64 bits
        {36, {}, {-6.5f}, bitsOf(-3)},                  // not clamped
        {36, {}, {-6.125f}, bitsOf(-0.0f)},             // -0.75 truncates to -0
        {kInf, {}, {1}, bitsOf(kInf)},
        // 2^60 (1.5 + 2^-22 + 2^-18) + 2^36 + 14: just above a midpoint of
        // singles, so rounded once it goes up; rounded to double first it
        // would become the midpoint and go to the even neighbour below.
        {0x1.800044p+60f, {}, {0x1.a20bb2p+5f}, bitsOf(0x1.800046p+60f)},
        {fromBits(0x7FC01234), {}, {}, 0x7FC01234},     // NaN returns itself
        {0.0f, {}, {}, bitsOf(0.0f)},
        {-0.0f, {}, {}, bitsOf(-0.0f)},
        {-1, {}, {}, kNegativeRateBits},
        {-fromBits(1), {}, {}, kNegativeRateBits},
        {-kInf, {}, {}, kNegativeRateBits},
        // The largest uniform below 1 still lowers the sum: counted as usual.
        {1, {0x1.fffffep-1f, 0.5f, 0.5f}, {}, bitsOf(2)},
        {1, {0.0f}, {}, bitsOf(0)},
        // A user's rand.m can deliver samples no real generator gives; they
        // leave the sum where it is, so the count is undefined (and the
        // counting loop would never end). One sample is consumed.
        {1, {1.0f}, {}, kNegativeRateBits},
        {35.999996f, {0x1.000002p0f}, {}, kNegativeRateBits},
        {1, {0.5f, 2.0f}, {}, kNegativeRateBits},
        {1, {kInf}, {}, kNegativeRateBits},
        {1, {NAN}, {}, kNegativeRateBits},
        {1, {-0.5f}, {}, kNegativeRateBits},
        {1, {-kInf}, {}, kNegativeRateBits},
        // Normal samples no real generator gives go straight through.
        {100, {}, {kInf}, bitsOf(kInf)},
        {100, {}, {-kInf}, bitsOf(-kInf)},
        {100, {}, {3.4028235e38f}, bitsOf(kInf)},
        {100, {}, {NAN}, 0x7FC00000},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(reload().problems.empty());
        std::vector<float> u = c.uniforms, n = c.normals;
        u.insert(u.end(), {0.9f, 0.1f});
        n.push_back(1.5f);
        scriptUniformDraws(u);
        emu::script("randn", blockHandingOut(n));
        const std::vector<float> got = draw({1, 100, c.lambda});
        EXPECT_EQ(bitsOf(got[2]), c.expected) << "lambda " << c.lambda << " gave " << got[2];
        EXPECT_EQ(got[1], 115) << "lambda " << c.lambda << " took the wrong number of normals";
        EXPECT_EQ(got[0], 1) << "lambda " << c.lambda << " took the wrong number of uniforms";
    }
}

TEST_F(Poisdraw, InfiniteRateWithNonPositiveNormalIsNaN) {
    for (float n : {-1.0f, 0.0f, -0.0f}) {
        EXPECT_TRUE(reload().problems.empty());
        emu::script("randn", blockHandingOut({n}));
        EXPECT_TRUE(std::isnan(draw({kInf})[0])) << n;
    }
}

TEST_F(Poisdraw, LastElementDrawsFirstAndNonPositiveRatesShiftNothing) {
    emu::script("randn", blockHandingOut({1.5f, -0.25f}));
    const std::vector<float> got = draw({100, NAN, 0, -1, -0.0f, 100});
    EXPECT_EQ(got[5], 115);
    EXPECT_EQ(got[0], 97);
    EXPECT_EQ(bitsOf(got[3]), kNegativeRateBits);
    EXPECT_TRUE(std::isnan(got[1]));
    EXPECT_EQ(bitsOf(got[2]), 0u);
    EXPECT_EQ(bitsOf(got[4]), 0x80000000u);
}

TEST_F(Poisdraw, NextCallContinuesWithTheSamplesLeftInTheBlocks) {
    emu::script("randn", blockHandingOut({1.5f, -0.25f}));
    scriptUniformDraws({0.5f, 0.5f, 0.9f, 0.1f});
    draw({1, 100});
    emu::CallResult second;
    EXPECT_EQ(draw({1, 100}, &second), (std::vector<float>{1, 97}));
    EXPECT_TRUE(second.generatorCalls.empty());
}

TEST_F(Poisdraw, NormalApproximationTakesEveryElementOfABlockThenTheNext) {
    // 65538 rates of 100 from the last down: element 2 takes the first
    // block's element 0 (0.5: 105), elements 1 and 0 the second block's last
    // two (-0.25: 97, 0.75: 107).
    std::vector<float> first(65536, 0.0f), second(65536, 0.0f);
    first[0] = 0.5f;
    second[65535] = -0.25f;
    second[65534] = 0.75f;
    emu::script("randn", first);
    emu::script("randn", second);
    emu::CallResult r;
    const std::vector<float> got = draw(std::vector<float>(65538, 100), &r);
    EXPECT_EQ((std::vector<float>{got[0], got[1], got[2], got[3], got[65537]}),
              (std::vector<float>{107, 97, 105, 100, 100}));
    EXPECT_EQ(generatorCallsOf(r, "randn"), 2);
}

TEST_F(Poisdraw, CallersRoundingModeIsKeptAndTheTruncationStaysLocal) {
    // 2^25 + 3.5 truncates to 2^25 + 3, which rounds to nearest single as
    // 2^25 + 4; a truncating mode left in force would give 2^25.
    const float lambda = 33554432.0f;
    const float n = static_cast<float>(3.5 / sqrt(33554432.0));
    emu::script("randn", blockHandingOut({n, n}));
    EXPECT_EQ(draw({lambda})[0], 33554436.0f);

    // A host running the x87 unit at a 53-bit significand: the sum still has
    // 64 bits (100 - 10 * 2^-60 stays below 100), and the host gets its
    // control word back.
    EXPECT_TRUE(reload().problems.empty());
    emu::script("randn", blockHandingOut({-0x1p-60f}));
    setX87ControlWord(0x027F);
    const emu::CallResult narrow = emu::call(module_, 1, {emu::makeSingle(100)});
    const uint16_t narrowAfter = x87ControlWord();
    resetFpuState();
    EXPECT_EQ(emu::singles(narrow.outputs[0]), std::vector<float>{99});
    EXPECT_EQ(narrowAfter, 0x027F);

    // Round upward in force: still in force after the call, in both units,
    // and no flag raised by the sums (the logarithms of a small rate are
    // inexact) is left in the x87 status word, nor one of the caller's
    // taken away.
    for (bool callerFlag : {false, true}) {
        const uint16_t upward = 0x0B7F;
        setX87ControlWord(upward);
        if (callerFlag) raiseX87PrecisionFlag();
        setMxcsr(0x5F80);
        const emu::CallResult r = emu::call(module_, 1, {emu::makeSingles({3, 100}, {1, 2})});
        const uint16_t cw = x87ControlWord();
        const uint16_t sw = x87StatusWord();
        const uint32_t csr = mxcsr();
        resetFpuState();
        EXPECT_FALSE(r.failed);
        EXPECT_EQ(cw, upward);
        EXPECT_EQ(sw, callerFlag ? 0x20 : 0);
        EXPECT_EQ(csr, 0x5F80u);
    }
}

TEST_F(Poisdraw, MessagesInTheirOrderBeforeAnythingIsCreated) {
    mxArray *ok1 = emu::makeSingle(1);
    const std::vector<std::string> countsOnly = {"mexErrMsgTxt"};
    const std::vector<std::string> classOnly = {"mxIsSingle", "mexErrMsgTxt"};
    const std::vector<std::string> classAndComplexity = {"mxIsSingle", "mxIsComplex", "mexErrMsgTxt"};
    struct Case {
        int nlhs;
        std::vector<mxArray *> in;
        const char *message;
        std::vector<std::string> ops;  // the checks, in their order
    } cases[] = {
        {0, {}, "Invalid number of inputs.", countsOnly},
        {1, {}, "Invalid number of inputs.", countsOnly},
        {2, {ok1, ok1}, "Invalid number of inputs.", countsOnly},
        {2, {ok1}, "Too many output arguments.", countsOnly},
        {2, {emu::makeDouble(5)}, "Too many output arguments.", countsOnly},
        {1, {emu::makeDouble(5)}, "Lambda must be real single(s).", classOnly},
        {1, {emu::makeArray(mxINT32_CLASS, {1, 1})}, "Lambda must be real single(s).", classOnly},
        {1, {emu::makeArray(mxSINGLE_CLASS, {2, 2}, true)}, "Lambda must be real single(s).", classAndComplexity},
        {1, {emu::makeString("abc")}, "Lambda must be real single(s).", classOnly},
        {1, {emu::makeArray(mxCELL_CLASS, {1, 1})}, "Lambda must be real single(s).", classOnly},
        {0, {emu::makeArray(mxLOGICAL_CLASS, {1, 1})}, "Lambda must be real single(s).", classOnly},
        // complex doubles fail on the class alone
        {1, {emu::makeArray(mxDOUBLE_CLASS, {1, 1}, true)}, "Lambda must be real single(s).", classOnly},
    };
    for (const Case &c : cases) {
        const emu::CallResult r = call(c.nlhs, c.in);
        EXPECT_EQ(r.error, c.message);
        EXPECT_EQ(r.ops, c.ops) << c.message;
        EXPECT_FALSE(createsSomething(r));
        EXPECT_EQ(r.printed, "");
    }
    // Nothing was initialised: the clear finds no exit callback.
    EXPECT_TRUE(reload().ops.empty());
}

TEST_F(Poisdraw, ReleasedPoolsAreInitialisedAgainByTheNextCall) {
    // The host released the pools but the loader kept the library, and with
    // it the gateway's code and data: the next call sets the pools up again
    // and both fetch fresh blocks.
    emu::script("randn", blockHandingOut({1.5f}));
    scriptUniformDraws({0.5f, 0.5f});
    EXPECT_EQ(draw({1, 100}), (std::vector<float>{1, 115}));
    const emu::CallResult released = emu::release(module_);
    EXPECT_TRUE(released.problems.empty());
    EXPECT_EQ(countOf(released.ops, "mxDestroyArray"), 4);
    emu::clearScripts();
    emu::script("randn", blockHandingOut({-0.25f}));
    scriptUniformDraws({0.5f, 0.5f, 0.5f});
    emu::CallResult again;
    EXPECT_EQ(draw({2, 100}, &again), (std::vector<float>{2, 97}));
    EXPECT_TRUE(contains(again.ops, "mexAtExit"));
    EXPECT_EQ(generatorCallsOf(again, "rand"), 1);
    EXPECT_EQ(generatorCallsOf(again, "randn"), 1);
}

TEST_F(Poisdraw, ShapesAndEmptyInputs) {
    const std::vector<std::vector<size_t>> shapes = {{0, 0}, {0, 3}, {2, 0, 5}, {1, 1}, {2, 3, 4}, {5, 1}};
    for (const auto &dims : shapes) {
        mxArray *in = emu::makeArray(mxSINGLE_CLASS, dims);
        for (int nlhs : {0, 1}) {
            const emu::CallResult r = ok(nlhs, {in});
            ASSERT_NE(r.outputs[0], nullptr);
            EXPECT_EQ(emu::dimensions(r.outputs[0]), dims);
            EXPECT_EQ(emu::classOf(r.outputs[0]), mxSINGLE_CLASS);
            // Octave turns a complex result with zero imaginary parts into
            // a real one; the emulation shows what the gateway made.
            EXPECT_FALSE(mxIsComplex(r.outputs[0]));
        }
        if (dims[0] * dims[1] == 0) {
            EXPECT_EQ(emu::hostArrayCount(), 0u) << "an empty input set up the pools";
        }
    }
}

TEST_F(Poisdraw, HostIsAskedInTheDesignedOrder) {
    emu::CallResult r;
    draw({1e-30f}, &r);
    const std::vector<std::string> expected = {
        "mxIsSingle", "mxIsComplex", "mxGetNumberOfDimensions_730", "mxGetDimensions_730",
        "mxCreateNumericArray_730", "mxGetNumberOfElements", "mxGetData", "mxGetData",
        "mexAtExit", "mxCreateDoubleMatrix", "mxGetData", "mxCreateString",
        "mexMakeArrayPersistent", "mexMakeArrayPersistent",
        "mexCallMATLAB", "mxIsSingle", "mxIsComplex", "mxGetNumberOfElements",
        "mexMakeArrayPersistent", "mxGetData"};
    EXPECT_EQ(r.ops, expected);
}

}  // namespace
