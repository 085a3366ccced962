// dyewalk's gateway: calling forms, messages and their precedence, the step
// count, the start point and what the host is asked for.
#include <math.h>

#include <functional>
#include <limits>

#include "emulation.h"
#include "fpu.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

class DyewalkGateway : public DeliverableTest {
protected:
    DyewalkGateway() : DeliverableTest(DYEWALK_MEX) {}

    // D, R, H, T, dt as doubles.
    static std::vector<mxArray *> args(double d, double r, double h, double t, double dt) {
        return {emu::makeDouble(d), emu::makeDouble(r), emu::makeDouble(h), emu::makeDouble(t),
                emu::makeDouble(dt)};
    }
    static std::vector<mxArray *> args6(double r, double h, double t, std::vector<float> p0) {
        auto a = args(0.5, r, h, t, 1.0);
        a.push_back(emu::makeSingles(p0, {1, p0.size()}));
        return a;
    }
};

const char kBanner[] =
    "\nSingle molecule trajectory (free Brownian motion).\n\n"
    "\tdyewalk 1.0.0.36, part of the Velquor simulator.\n\n";

TEST_F(DyewalkGateway, NoInputsPrintsTheBannerOnlyWhateverTheOutputs) {
    for (int nlhs : {0, 1, 2}) {
        const emu::CallResult r = ok(nlhs, {});
        EXPECT_EQ(r.printed, kBanner);
        EXPECT_EQ(r.ops, std::vector<std::string>{"mexPrintf"});
        for (mxArray *o : r.outputs) EXPECT_EQ(o, nullptr);
    }
}

TEST_F(DyewalkGateway, CountsOfInputsAndOutputsAreCheckedFirst) {
    struct Case {
        int nlhs, nrhs;
        const char *message;
    } cases[] = {
        {1, 1, "Invalid number of inputs."},  {1, 4, "Invalid number of inputs."},
        {2, 4, "Invalid number of inputs."},  {2, 7, "Invalid number of inputs."},
        {2, 5, "Invalid number of outputs."}, {3, 6, "Invalid number of outputs."},
    };
    for (const Case &c : cases) {
        // Every input is invalid too: the counts win.
        std::vector<mxArray *> in(c.nrhs, emu::makeString("x"));
        const emu::CallResult r = call(c.nlhs, in);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.error, c.message) << c.nlhs << " outputs, " << c.nrhs << " inputs";
        EXPECT_FALSE(createsSomething(r));
        EXPECT_EQ(r.printed, "");
    }
}

TEST_F(DyewalkGateway, EveryScalarMustBeAPositiveRealDoubleOrSingle) {
    std::vector<mxArray *> bad = {
        emu::makeDouble(0.0),
        emu::makeDouble(-0.0),
        emu::makeDouble(-2.0),
        emu::makeDouble(-kInf),
        emu::makeDouble(kNaN),
        emu::makeSingle(-1.0f),
        emu::makeArray(mxDOUBLE_CLASS, {1, 1}, true),
        emu::makeArray(mxINT32_CLASS, {1, 1}),
        emu::makeArray(mxLOGICAL_CLASS, {1, 1}),
        emu::makeString("a"),
        emu::makeArray(mxDOUBLE_CLASS, {0, 0}),
        emu::makeArray(mxDOUBLE_CLASS, {1, 2}),
        emu::makeArray(mxCELL_CLASS, {1, 1}),
        emu::makeArray(mxSTRUCT_CLASS, {1, 1}),
    };
    // Positive values where the class or shape alone must fail.
    *static_cast<double *>(mxGetData(bad[6])) = 1.0;
    *static_cast<int32_t *>(mxGetData(bad[7])) = 1;
    *static_cast<uint8_t *>(mxGetData(bad[8])) = 1;
    static_cast<double *>(mxGetData(bad[11]))[0] = 1.0;
    for (size_t i = 0; i < bad.size(); ++i) {
        for (int pos = 0; pos < 5; ++pos) {
            auto in = args(1, 1, 1, 1, 1);
            in[pos] = bad[i];
            for (int nrhs : {5, 6}) {
                if (nrhs == 6) in.push_back(emu::makeSingles({0, 0, 0}, {1, 3}));
                const emu::CallResult r = call(1, in);
                EXPECT_EQ(r.error, "Positive real scalar expected.") << "case " << i << " at " << pos;
                EXPECT_FALSE(createsSomething(r));
            }
        }
    }
}

TEST_F(DyewalkGateway, SingleScalarsAndInfinityAreAccepted) {
    const emu::CallResult r =
        ok(1, {emu::makeSingle(1.0f), emu::makeSingle(2.0f), emu::makeSingle(3.0f),
               emu::makeDouble(kInf), emu::makeSingle(1.0f)});
    EXPECT_EQ(emu::dimensions(r.outputs[0]), (std::vector<size_t>{3, 0}));
}

TEST_F(DyewalkGateway, StepCountRoundsHalvesAwayAndOverflowsToInt32Min) {
    struct Case {
        double t, dt, n;
    } cases[] = {
        {2.5, 1, 3},           {2.4, 1, 2},           {0.5, 1, 1},
        {0.4, 1, 0},           {1, kInf, 0},          {kInf, 1, -2147483648.0},
        {3e9, 1, -2147483648.0}, {kInf, kInf, -2147483648.0}, {2147483647.5, 1, -2147483648.0},
        {7, 2, 4},
        // T/dt is 69.5 - 1.4e-15 exactly: rounded to extended and then to
        // double it is 69.5 (so 70 steps), rounded to double at once 69.
        {138.94223559720967, 1.9991688575138085, 70},
    };
    for (const Case &c : cases) {
        for (int nlhs : {0, 1}) {
            const emu::CallResult r = ok(nlhs, args(1, 1, 1, c.t, c.dt));
            ASSERT_GE(r.generatorCalls.size(), 1u);
            const emu::GeneratorCall &g = r.generatorCalls[0];
            EXPECT_EQ(g.name, "randn");
            EXPECT_EQ(g.className, "single");
            EXPECT_EQ(g.size, (std::vector<double>{3, c.n})) << c.t << "/" << c.dt;
            // The result goes to the first slot even when no output is requested.
            ASSERT_NE(r.outputs[0], nullptr);
            EXPECT_EQ(emu::dimensions(r.outputs[0]),
                      (std::vector<size_t>{3, c.n > 0 ? static_cast<size_t>(c.n) : 0}));
            EXPECT_EQ(emu::classOf(r.outputs[0]), mxSINGLE_CLASS);
        }
    }
}

TEST_F(DyewalkGateway, StepCountJustBelowTheCapIsTheLargestInt32) {
    // randn is asked for [3 2147483647] and fails, as the host would for
    // 24 GiB; the size it was asked for is the point.
    std::vector<double> asked;
    emu::setGeneratorHook([&asked](const std::string &, int, mxArray **prhs) -> mxArray * {
        const double *v = static_cast<const double *>(mxGetData(prhs[0]));
        asked.assign(v, v + 2);
        emu::raise("Out of memory.");
    });
    const emu::CallResult r = call(1, args(1, 1, 1, 2147483647.4999998, 1));
    EXPECT_EQ(r.error, "Out of memory.");
    EXPECT_EQ(asked, (std::vector<double>{3, 2147483647}));
}

TEST_F(DyewalkGateway, HostIsAskedInTheDesignedOrder) {
    const emu::CallResult r = ok(1, args(1, 1, 1, 0.4, 1));
    const std::vector<std::string> expected = {
        // the five scalars
        "mxGetScalar", "mxIsDouble", "mxGetNumberOfElements", "mxIsComplex",
        "mxGetScalar", "mxIsDouble", "mxGetNumberOfElements", "mxIsComplex",
        "mxGetScalar", "mxIsDouble", "mxGetNumberOfElements", "mxIsComplex",
        "mxGetScalar", "mxIsDouble", "mxGetNumberOfElements", "mxIsComplex",
        "mxGetScalar", "mxIsDouble", "mxGetNumberOfElements", "mxIsComplex",
        // the trajectory matrix from randn
        "mxCreateDoubleMatrix_730", "mxCreateString", "mxGetData", "mexCallMATLAB",
        "mxDestroyArray", "mxDestroyArray",
        // first use: the pools
        "mexAtExit", "mxCreateDoubleMatrix", "mxGetData", "mxCreateString",
        "mexMakeArrayPersistent", "mexMakeArrayPersistent",
        // the random start point: one fetch of the uniform pool
        "mexCallMATLAB", "mxIsSingle", "mxIsComplex", "mxGetNumberOfElements",
        "mexMakeArrayPersistent", "mxGetData",
        // the stepper's matrix
        "mxGetData"};
    EXPECT_EQ(r.ops, expected);
    // Three uniform draws for the start point even with no step.
    EXPECT_EQ(generatorCallsOf(r, "rand"), 1);
    // The size matrix goes first, then the text.
    ASSERT_EQ(r.destroyed.size(), 2u);
    EXPECT_EQ(emu::classOf(r.destroyed[0]), mxDOUBLE_CLASS);
    EXPECT_EQ(emu::classOf(r.destroyed[1]), mxCHAR_CLASS);

    // A given start point: class, count and complexity, in that order.
    const emu::CallResult given = ok(1, args6(1, 2, 0.4, {0, 0, 0}));
    std::vector<std::string> tail(given.ops.end() - 5, given.ops.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"mxIsSingle", "mxGetNumberOfElements", "mxIsComplex",
                                               "mxGetData", "mxGetData"}));
}

TEST_F(DyewalkGateway, StartPointAcceptanceAtTheSurface) {
    const float e23 = 0x1p-23f;
    struct Case {
        std::vector<float> p;
        bool accepted;
    } cases[] = {
        {{1, 0, 0}, true},
        {{0, 0, 1}, true},
        {{0, 0, -1}, true},
        {{0, -1, 0}, true},
        {{1 + 3 * e23, 0, 0}, true},  // within the margin, so the first step re-enters
        {{1 + 0x1p-21f, 0, 0}, false},
        {{0, 0, 1 + e23}, false},
        {{0, 0, -1 - e23}, false},
        {{NAN, 0, 0}, false},
        {{0, 0, NAN}, false},
        {{0, 0}, false},
        {{0, 0, 0, 0}, false},
    };
    for (const Case &c : cases) {
        emu::script("randn", {0, 0, 0});
        const emu::CallResult r = call(1, args6(1, 2, 1, c.p));
        if (c.accepted) {
            ASSERT_FALSE(r.failed) << r.error;
            // With zero increments the first column is the start point,
            // unless it lies beyond the wall within the margin.
            const bool beyondWall = c.p[0] > 1;
            EXPECT_EQ(emu::singles(r.outputs[0]) == c.p, !beyondWall);
            EXPECT_EQ(generatorCallsOf(r, "rand"), beyondWall ? 1 : 0);
        } else {
            EXPECT_EQ(r.error, "Invalid start point.") << c.p[0] << " " << c.p[1];
        }
    }
}

TEST_F(DyewalkGateway, StartPointOfWrongClassOrComplexIsRejectedAfterPoolsInit) {
    std::vector<mxArray *> points = {emu::makeArray(mxDOUBLE_CLASS, {1, 3}),
                                     emu::makeArray(mxSINGLE_CLASS, {1, 3}, true),
                                     emu::makeArray(mxINT8_CLASS, {3, 1})};
    for (size_t i = 0; i < points.size(); ++i) {
        auto in = args(1, 1, 1, 2, 1);
        in.push_back(points[i]);
        const emu::CallResult r = call(1, in);
        EXPECT_EQ(r.error, "Invalid start point.");
        // The trajectory matrix was made and, on first use, the pools set up;
        // no uniform sample was drawn.
        EXPECT_EQ(generatorCallsOf(r, "randn"), 1);
        EXPECT_EQ(generatorCallsOf(r, "rand"), 0);
        EXPECT_EQ(contains(r.ops, "mexAtExit"), i == 0);
    }
}

TEST_F(DyewalkGateway, SurfacePointsOfRoundedCylinderAreAccepted) {
    // R and H are used as rounded to single precision.
    const float rf = 0.3f, hf = 0.7f;
    for (auto p : {std::vector<float>{rf, 0, 0}, std::vector<float>{0, 0, hf / 2},
                   std::vector<float>{0, 0, -hf / 2}}) {
        emu::script("randn", {0, 0, 0});
        const emu::CallResult r = call(1, args6(0.3, 0.7, 1, p));
        EXPECT_FALSE(r.failed) << p[0] << " " << p[2];
    }
}

TEST_F(DyewalkGateway, StartPointMayHaveAnyShapeAndTenthOfAStepMakesNoColumns) {
    auto in = args(1, 1, 2, 0.4, 1);
    in.push_back(emu::makeSingles({0.1f, 0.2f, 0.3f}, {3, 1}));
    const emu::CallResult r = ok(1, in);
    EXPECT_EQ(emu::dimensions(r.outputs[0]), (std::vector<size_t>{3, 0}));
    auto bad = args(1, 1, 2, 0.4, 1);
    bad.push_back(emu::makeSingles({5, 0, 0}, {1, 1, 3}));
    EXPECT_EQ(call(1, bad).error, "Invalid start point.");
}

TEST_F(DyewalkGateway, StepDeviationIsFormedAtExtendedPrecisionWhateverTheHosts) {
    // sigma = <sqrt((2 D) dt)> with the product and the root at 64 bits,
    // on square roots that lie at or next to a midpoint of singles:
    // - 2 D dt = 1 + 2^-23 + 2^-48 + 2^-52: the root lies just below the
    //   midpoint 1 + 2^-24 in a 53-bit significand (a tie, to 1) and just
    //   above it in a 64-bit one;
    // - 2 D dt = (1 + 7 2^-24)^2 exactly, with dt = 2: the root is the
    //   midpoint itself and goes to the even 1 + 2^-21; the product of the
    //   roots of 2 D and dt lies below it;
    // - 2 D dt at 64 bits has a root just above 1 + 2^-24, and below it when
    //   the product or the root is rounded to double.
    struct Case {
        double d, dt;
        float sigma;
    } cases[] = {{(1.0 + 0x1p-23 + 0x1p-48 + 0x1p-52) / 2, 1, 1.0f + 0x1p-23f},
                 {0.25000020861630023, 2, 0x1.000008p0f},
                 {5.0000005960464655, 0.1, 0x1.000002p0f}};
    for (const Case &c : cases) {
        for (uint16_t hostControl : {kX87DefaultControl, uint16_t{0x027F}}) {
            emu::script("randn", {1, 0, 0});
            setX87ControlWord(hostControl);
            const emu::CallResult r =
                emu::call(module_, 1, {emu::makeDouble(c.d), emu::makeDouble(10), emu::makeDouble(10),
                                       emu::makeDouble(c.dt), emu::makeDouble(c.dt),
                                       emu::makeSingles({0, 0, 0}, {1, 3})});
            resetFpuState();
            ASSERT_FALSE(r.failed) << r.error;
            EXPECT_EQ(emu::singles(r.outputs[0])[0], c.sigma) << c.d << " " << std::hex << hostControl;
        }
    }
}

// A user's randn.m answers the gateway's randn call; rand stays the host's.
void shadowRandn(std::function<mxArray *()> answer) {
    emu::setGeneratorHook([answer](const std::string &name, int nrhs, mxArray **prhs) {
        return name == "randn" ? answer() : emu::hostGenerator(name, nrhs, prhs);
    });
}

TEST_F(DyewalkGateway, HostFindsItsFloatingPointStateAsItLeftIt) {
    // x86-64 callers keep their x87 and MXCSR control settings across a
    // call, also when the call ends in the gateway's own error; the walk
    // computes in the default state all the same.
    struct HostState {
        uint16_t x87;
        uint32_t mxcsr;
    } hosts[] = {{kX87DefaultControl, kMxcsrDefault},
                 {kX87TruncatingControl, 0x7F80},  // toward zero in both units
                 {0x027F, 0x9FA0}};  // 53 bits; flush to zero, denormals are zero, inexact raised
    std::vector<float> walked;
    for (const HostState &h : hosts) {
        // A random start point and many exits (uniform fetches), then a
        // refused start point and a refused randn result.
        reload();
        emu::seed("rand", 7);
        emu::seed("randn", 8);
        std::vector<emu::CallResult> results;
        for (int kind = 0; kind < 3; ++kind) {
            if (kind == 2) shadowRandn([] { return emu::makeHostArray(mxSINGLE_CLASS, {3, 3}); });
            setX87ControlWord(h.x87);
            setMxcsr(h.mxcsr);
            results.push_back(kind == 1 ? emu::call(module_, 1, args6(1, 2, 3, {5, 0, 0}))
                                        : emu::call(module_, 1, args(1, 1, 2, 50, 1)));
            const uint16_t x87After = x87ControlWord();
            const uint32_t mxcsrAfter = mxcsr();
            resetFpuState();
            emu::setGeneratorHook(nullptr);
            EXPECT_EQ(x87After, h.x87) << "call " << kind << std::hex << ", host " << h.x87;
            EXPECT_EQ(mxcsrAfter, h.mxcsr) << "call " << kind << std::hex << ", host " << h.mxcsr;
        }
        ASSERT_FALSE(results[0].failed) << results[0].error;
        EXPECT_EQ(results[1].error, "Invalid start point.");
        EXPECT_EQ(results[2].error, "The host's randn did not return a real single 3-by-N matrix.");
        if (walked.empty()) walked = emu::singles(results[0].outputs[0]);
        EXPECT_EQ(emu::singles(results[0].outputs[0]), walked) << std::hex << h.x87;
    }
}

TEST_F(DyewalkGateway, InputsAreRoundedToNearestWhateverTheCallersSettings) {
    // R and H a quarter or three quarters of a unit in the last place above
    // a single value: every rounding mode but nearest moves one of them. A
    // wall entry at angle 0 lands on x = R_f, a bottom-cap entry on
    // z = -H_f/2, so the columns show R_f and H_f.
    const double u23 = 0x1p-23, u22 = 0x1p-22;
    struct Cylinder {
        double r, h;
        float rf, hf;
    } cylinders[] = {{1 + 0.75 * u23, 2 + 0.25 * u22, 1 + 0x1p-23f, 2},
                     {1 + 0.25 * u23, 2 + 0.75 * u22, 1, 2 + 0x1p-22f}};
    const uint32_t callers[] = {0x1F80, 0x3F80 /* down */, 0x5F80 /* up */, 0x7F80 /* toward zero */,
                                0x9FC0 /* flush to zero, denormals are zero */};
    for (const Cylinder &c : cylinders) {
        for (uint32_t caller : callers) {
            EXPECT_TRUE(reload().problems.empty());
            scriptUniformDraws({0.9f, 0.5f, 0.0f, 0.01f, 0.0f, 0.0f});
            emu::script("randn", {5, 0, 0, 0, 0, -5});
            setX87ControlWord(kX87TruncatingControl);
            raiseX87PrecisionFlag();
            setMxcsr(caller);
            const emu::CallResult r =
                emu::call(module_, 1, {emu::makeDouble(0.5), emu::makeDouble(c.r), emu::makeDouble(c.h),
                                       emu::makeDouble(2), emu::makeDouble(1),
                                       emu::makeSingles({0, 0, 0}, {1, 3})});
            const uint16_t cw = x87ControlWord(), sw = x87StatusWord();
            const uint32_t csr = mxcsr();
            resetFpuState();
            emu::clearScripts();
            ASSERT_FALSE(r.failed) << r.error;
            EXPECT_EQ(emu::singles(r.outputs[0]), (std::vector<float>{c.rf, 0, 0, 0, 0, -c.hf / 2}))
                << "MXCSR " << std::hex << caller;
            EXPECT_EQ(cw, kX87TruncatingControl);
            EXPECT_EQ(sw, 0x20) << "the caller's x87 status word was not given back";
            EXPECT_EQ(csr, caller) << "the caller's MXCSR was not given back";
        }
    }
    // A subnormal D is positive also for a caller that takes denormals as
    // zero.
    setMxcsr(0x9FC0);
    const emu::CallResult tiny = emu::call(module_, 1, args(1e-310, 1, 2, 1, 1));
    resetFpuState();
    EXPECT_FALSE(tiny.failed) << tiny.error;
}

TEST_F(DyewalkGateway, TinyRadiusPassesAndBecomesZero) {
    emu::script("randn", {0, 0, 0});
    const emu::CallResult r = ok(1, args(1e-60, 1e-46, 2, 1, 1));
    const std::vector<float> p = emu::singles(r.outputs[0]);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(p[1], 0.0f);
}

TEST_F(DyewalkGateway, RandomStartPointFollowsItsRoundings) {
    // r = <<sqrt u1> R_f>, phi = <2 pi_double u2>, x = <<cos phi> r>,
    // y = <<sin phi> r>, z = <(u3 - 1/2) H_f>, computed apart from the code
    // in exact arithmetic. In the second case the three uniforms differ and
    // each inner rounding to single changes the point.
    struct Case {
        float u1, u2, u3;
        double r, h;
        std::vector<float> p;
    } cases[] = {
        {0.25f, 0.25f, 0.75f, 2, 4, {-0x1.777a5cp-25f, 1, 1}},
        {0x1.87922p-4f, 0x1.7bd364p-1f, 0x1.9908c2p-3f, 0.77, 1.93,
         {-0x1.8f736ep-7f, -0x1.e6f0cp-3f, -0x1.28b892p-1f}},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(reload().problems.empty());
        scriptUniformDraws({c.u1, c.u2, c.u3});
        emu::script("randn", {0, 0, 0});
        const emu::CallResult r = ok(1, args(0.5, c.r, c.h, 1, 1));
        EXPECT_EQ(emu::singles(r.outputs[0]), c.p) << c.u1;
        emu::clearScripts();
    }
}

TEST_F(DyewalkGateway, ReleaseDestroysTheRequestAndOnlyAFetchedUniformBlock) {
    // A given start point and a walk that stays inside fetch nothing.
    auto inside = args(1e-9, 1, 2, 3, 1);
    inside.push_back(emu::makeSingles({0, 0, 0}, {1, 3}));
    ok(1, inside);
    emu::CallResult cleared = reload();
    EXPECT_EQ(countOf(cleared.ops, "mxDestroyArray"), 2);
    ok(1, args(1e-9, 1, 2, 3, 1));  // draws a start point
    cleared = reload();
    EXPECT_EQ(countOf(cleared.ops, "mxDestroyArray"), 3);
    EXPECT_TRUE(cleared.problems.empty());
}

TEST_F(DyewalkGateway, ShadowedRandnOfTheWrongShapeIsRefused) {
    // A user's randn.m returning something else must never be written past.
    struct Case {
        mxClassID cls;
        std::vector<size_t> dims;
        bool complex;
    } cases[] = {{mxDOUBLE_CLASS, {3, 4}, false},
                 {mxSINGLE_CLASS, {3, 3}, false},
                 {mxSINGLE_CLASS, {3, 4}, true},
                 {mxSINGLE_CLASS, {0, 0}, false},
                 // the right number of elements in the wrong shape
                 {mxSINGLE_CLASS, {1, 12}, false},
                 {mxSINGLE_CLASS, {4, 3}, false},
                 {mxSINGLE_CLASS, {2, 4}, false},
                 {mxSINGLE_CLASS, {3, 2, 2}, false}};
    for (const Case &c : cases) {
        shadowRandn([&] { return emu::makeHostArray(c.cls, c.dims, c.complex); });
        const emu::CallResult r = call(1, args(1, 1, 1, 4, 1));
        EXPECT_EQ(r.error, "The host's randn did not return a real single 3-by-N matrix.");
    }
    // No result at all: also with no step to take, as the gateway still
    // takes the result's data for the stepper.
    shadowRandn([]() -> mxArray * { return nullptr; });
    for (double t : {4.0, 0.4})
        EXPECT_EQ(call(1, args(1, 1, 1, t, 1)).error,
                  "The host's randn did not return a real single 3-by-N matrix.");
    // For no step, whatever else randn returns is the result.
    shadowRandn([] { return emu::makeHostArray(mxDOUBLE_CLASS, {2, 2}); });
    const emu::CallResult r = ok(1, args(1, 1, 1, 0.4, 1));
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(emu::classOf(r.outputs[0]), mxDOUBLE_CLASS);
    emu::setGeneratorHook(nullptr);
    ok(1, args(1, 1, 1, 4, 1));
}

TEST_F(DyewalkGateway, HostErrorInRandnEndsTheCallWithTheHostsMessage) {
    emu::setGeneratorHook([](const std::string &, int, mxArray **) -> mxArray * {
        emu::raise("Out of memory.");
    });
    const emu::CallResult r = call(1, args(1, 1, 1, 4, 1));
    EXPECT_EQ(r.error, "Out of memory.");
    EXPECT_FALSE(contains(r.ops, "mexAtExit"));
}

}  // namespace
