// The pooled streams, through a test deliverable that draws from them
// directly: order of hand-out, fetches, persistence, release, FP state.
#include "emulation.h"
#include "fpu.h"

namespace {

std::vector<float> ramp(size_t n, float from) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = from + static_cast<float>(i);
    return v;
}

class Pools : public DeliverableTest {
protected:
    Pools() : DeliverableTest(POOLPROBE_MEX) {}
    emu::CallResult draw(int pool, double n) {
        return ok(1, {emu::makeDouble(pool), emu::makeDouble(n)});
    }
};

const int kUniform = 0, kNormal = 1;

TEST_F(Pools, BlocksAreHandedOutFromTheLastElementDown) {
    emu::script("rand", ramp(65536, 0));
    emu::script("rand", ramp(65536, 100000));
    const emu::CallResult r = draw(kUniform, 65538);
    const std::vector<float> got = emu::singles(r.outputs[0]);
    EXPECT_EQ(got[0], 65535.0f);
    EXPECT_EQ(got[1], 65534.0f);
    EXPECT_EQ(got[65535], 0.0f);
    // The 65537th request destroys the block and fetches the next.
    EXPECT_EQ(got[65536], 165535.0f);
    EXPECT_EQ(got[65537], 165534.0f);
    ASSERT_EQ(r.generatorCalls.size(), 2u);
    for (const auto &g : r.generatorCalls) {
        EXPECT_EQ(g.name, "rand");
        EXPECT_EQ(g.size, (std::vector<double>{65536, 1}));
        EXPECT_EQ(g.className, "single");
    }
    EXPECT_EQ(countOf(r.ops, "mxDestroyArray"), 1);
}

TEST_F(Pools, CountsPersistAcrossCallsAndPoolsAreIndependent) {
    emu::script("rand", ramp(65536, 0));
    emu::script("randn", ramp(65536, -70000));
    EXPECT_EQ(emu::singles(draw(kUniform, 2).outputs[0]), (std::vector<float>{65535, 65534}));
    const emu::CallResult n = draw(kNormal, 2);
    EXPECT_EQ(emu::singles(n.outputs[0]), (std::vector<float>{-4465, -4466}));
    EXPECT_EQ(generatorCallsOf(n, "rand"), 0);
    const emu::CallResult u = draw(kUniform, 1);
    EXPECT_EQ(emu::singles(u.outputs[0]), (std::vector<float>{65533}));
    EXPECT_TRUE(u.generatorCalls.empty());
    EXPECT_FALSE(contains(u.ops, "mexCallMATLAB"));
}

TEST_F(Pools, InitialisationHappensOnceAndReleaseDestroysWhatExists) {
    const emu::CallResult first = ok(0, {emu::makeDouble(3)});
    EXPECT_EQ(first.ops, (std::vector<std::string>{
                             "mxGetScalar", "mexAtExit", "mxCreateDoubleMatrix", "mxGetData",
                             "mxCreateString", "mexMakeArrayPersistent",
                             "mexMakeArrayPersistent"}));
    const emu::CallResult again = ok(0, {emu::makeDouble(3)});
    EXPECT_EQ(again.ops, std::vector<std::string>{"mxGetScalar"});
    // Only the request arrays exist: release destroys two arrays.
    EXPECT_EQ(emu::hostArrayCount(), 2u);
    emu::CallResult cleared = reload();
    EXPECT_TRUE(cleared.problems.empty());
    EXPECT_EQ(countOf(cleared.ops, "mxDestroyArray"), 2);

    draw(kUniform, 1);
    cleared = reload();
    EXPECT_EQ(countOf(cleared.ops, "mxDestroyArray"), 3);
    draw(kUniform, 1);
    draw(kNormal, 1);
    cleared = reload();
    EXPECT_EQ(countOf(cleared.ops, "mxDestroyArray"), 4);
    EXPECT_TRUE(cleared.problems.empty());
    EXPECT_EQ(emu::hostArrayCount(), 0u);
}

TEST_F(Pools, HostFailureDuringInitialisationLeavesTheNextCallToInitialiseAfresh) {
    // The host runs out of memory at each host operation of the first
    // initialisation in turn. The next call initialises completely, fetches
    // a true [65536 1] block, and nothing of the failed attempt is left.
    const std::vector<std::string> init = ok(0, {emu::makeDouble(3)}).ops;
    ASSERT_EQ(init.front(), "mxGetScalar");
    for (size_t k = 1; k < init.size(); ++k) {
        EXPECT_TRUE(reload().problems.empty());
        const int nth = countOf(std::vector<std::string>(init.begin(), init.begin() + k + 1), init[k]);
        emu::failOperation(init[k], nth, "Out of memory.");
        EXPECT_EQ(call(0, {emu::makeDouble(3)}).error, "Out of memory.") << init[k];
        emu::failOperation("", 0, "");

        emu::script("rand", ramp(65536, 0));
        const emu::CallResult next = draw(kUniform, 1);
        EXPECT_EQ(emu::singles(next.outputs[0]), std::vector<float>{65535}) << "after " << init[k];
        ASSERT_EQ(next.generatorCalls.size(), 1u) << "after " << init[k];
        EXPECT_EQ(next.generatorCalls[0].size, (std::vector<double>{65536, 1})) << "after " << init[k];
        EXPECT_EQ(next.generatorCalls[0].className, "single") << "after " << init[k];
        EXPECT_TRUE(contains(next.ops, "mexAtExit")) << "after " << init[k];
        EXPECT_EQ(emu::hostArrayCount(), 3u) << "after " << init[k];
        emu::clearScripts();
    }
}

TEST_F(Pools, ReleaseKeepsItsOrderAndALoadedModuleStartsAfresh) {
    // Both pools hold blocks, the uniform one fetched first.
    std::vector<const mxArray *> blocks;
    emu::setGeneratorHook([&blocks](const std::string &name, int nrhs, mxArray *prhs[]) {
        mxArray *a = emu::hostGenerator(name, nrhs, prhs);
        blocks.push_back(a);
        return a;
    });
    emu::script("rand", ramp(65536, 0));
    emu::script("randn", ramp(65536, -70000));
    draw(kUniform, 5);
    draw(kNormal, 5);
    ASSERT_EQ(blocks.size(), 2u);
    // Release in the caller's odd settings: it puts the unit into its
    // default state first.
    setX87ControlWord(kX87TruncatingControl);
    setMxcsr(0x7F80);
    const emu::CallResult released = emu::release(module_);
    const uint16_t cw = x87ControlWord();
    const uint32_t csr = mxcsr();
    resetFpuState();
    EXPECT_TRUE(released.problems.empty()) << released.problems.front();
    EXPECT_EQ(cw, kX87DefaultControl);
    EXPECT_EQ(csr, kMxcsrDefault);
    // Size vector, class name, normal block, uniform block.
    ASSERT_EQ(released.destroyed.size(), 4u);
    EXPECT_EQ(emu::dimensions(released.destroyed[0]), (std::vector<size_t>{1, 2}));
    EXPECT_EQ(emu::classOf(released.destroyed[0]), mxDOUBLE_CLASS);
    EXPECT_EQ(emu::classOf(released.destroyed[1]), mxCHAR_CLASS);
    EXPECT_EQ(released.destroyed[2], blocks[1]);
    EXPECT_EQ(released.destroyed[3], blocks[0]);
    EXPECT_EQ(emu::hostArrayCount(), 0u);

    // The deliverable stayed loaded with its counts stale: the next call
    // initialises again, and each pool fetches a fresh block and hands it
    // out from its last element.
    emu::clearScripts();
    emu::script("rand", ramp(65536, 1000000));
    emu::script("randn", ramp(65536, 2000000));
    const emu::CallResult u = draw(kUniform, 2);
    EXPECT_TRUE(contains(u.ops, "mexAtExit"));
    EXPECT_EQ(emu::singles(u.outputs[0]), (std::vector<float>{1065535, 1065534}));
    EXPECT_EQ(generatorCallsOf(u, "rand"), 1);
    const emu::CallResult n = draw(kNormal, 1);
    EXPECT_EQ(emu::singles(n.outputs[0]), std::vector<float>{2065535});
    EXPECT_EQ(generatorCallsOf(n, "randn"), 1);
    EXPECT_EQ(emu::hostArrayCount(), 4u);
}

TEST_F(Pools, ReloadStartsWithEmptyPools) {
    emu::script("rand", ramp(65536, 0));
    draw(kUniform, 10);
    reload();
    emu::clearScripts();
    emu::script("rand", ramp(65536, 1000000));
    const emu::CallResult r = draw(kUniform, 1);
    EXPECT_EQ(generatorCallsOf(r, "rand"), 1);
    EXPECT_EQ(emu::singles(r.outputs[0]), (std::vector<float>{1065535}));
    EXPECT_TRUE(contains(r.ops, "mexAtExit"));
}

TEST_F(Pools, FetchRunsTheGeneratorInTheDefaultStateAndRestoresTheCallers) {
    // The probe draws with round-toward-zero in x87 and SSE, two values held
    // on the x87 stack and the precision flags of both raised; the first
    // draw fetches.
    const emu::CallResult r = ok(1, {emu::makeDouble(2), emu::makeDouble(3)});
    ASSERT_EQ(r.generatorCalls.size(), 1u);
    const emu::FpuSnapshot &g = r.generatorCalls[0].fpu;
    EXPECT_EQ(g.x87Control, kX87DefaultControl);
    EXPECT_EQ(g.x87Status, 0);
    EXPECT_EQ(g.x87Tags, 0xFFFF);  // no values held
    EXPECT_EQ(g.mxcsr, kMxcsrDefault);
    double state[8];
    memcpy(state, mxGetData(r.outputs[0]), sizeof state);
    EXPECT_EQ(state[0], kX87TruncatingControl);
    EXPECT_EQ(state[1], 0x7FA0) << "the caller's MXCSR, flags included, was lost";
    EXPECT_EQ(state[2], 1.0) << "the caller's x87 registers were lost";
    EXPECT_EQ(static_cast<int>(state[4]) & 0x20, 0x20);
    EXPECT_EQ(state[5], state[4]) << "the caller's x87 status word was lost";
    EXPECT_NE(state[6], 0xFFFF);
    EXPECT_EQ(state[7], state[6]) << "the caller's x87 tag word was lost";
}

TEST_F(Pools, BlocksThatAreNotExactlyWhatWasAskedForAreRefused) {
    struct Case {
        mxClassID cls;
        size_t n;
        bool complex;
    } cases[] = {{mxDOUBLE_CLASS, 65536, false},
                 {mxSINGLE_CLASS, 65535, false},
                 {mxSINGLE_CLASS, 1, false},
                 {mxSINGLE_CLASS, 65536, true},
                 {mxSINGLE_CLASS, 0, false}};
    for (const Case &c : cases) {
        emu::setGeneratorHook([&](const std::string &, int, mxArray **) {
            return emu::makeHostArray(c.cls, {c.n, 1}, c.complex);
        });
        const emu::CallResult r = call(1, {emu::makeDouble(kUniform), emu::makeDouble(1)});
        EXPECT_EQ(r.error, "The host's random generator did not return 65536 real single values.");
    }
    // The pool is left empty: with the real generator back it fetches afresh.
    emu::setGeneratorHook(nullptr);
    emu::script("rand", ramp(65536, 0));
    const emu::CallResult r = draw(kUniform, 1);
    EXPECT_EQ(emu::singles(r.outputs[0]), (std::vector<float>{65535}));
    EXPECT_EQ(emu::hostArrayCount(), 3u);
}

TEST_F(Pools, HostErrorDuringAFetchLeavesThePoolToFetchAgain) {
    emu::script("rand", ramp(65536, 0));
    draw(kUniform, 65536);  // exhausts the block
    emu::setGeneratorHook([](const std::string &, int, mxArray **) -> mxArray * {
        emu::raise("rand failed.");
    });
    const emu::CallResult failed = call(1, {emu::makeDouble(kUniform), emu::makeDouble(1)});
    EXPECT_EQ(failed.error, "rand failed.");
    EXPECT_EQ(countOf(failed.ops, "mxDestroyArray"), 1);  // the exhausted block
    emu::setGeneratorHook(nullptr);
    emu::script("rand", ramp(65536, 7));
    EXPECT_EQ(emu::singles(draw(kUniform, 1).outputs[0]), (std::vector<float>{65542}));
}

}  // namespace
