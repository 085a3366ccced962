// Hostile hosts: a user's rand.m or randn.m can shadow the host's generator
// and deliver the wrong thing, fail half-way through a call, or deliver
// values no real generator gives. Each call must then end with a clear
// message or the host's own error, touch no array outside its bounds (the
// sanitizer build checks that), and leave the pools so that the next call
// with a sound generator works and fetches afresh.
#include <float.h>

#include <cmath>
#include <memory>

#include "emulation.h"
#include "fpu.h"

namespace {

const char kPoolMessage[] = "The host's random generator did not return 65536 real single values.";
const char kHostMessage[] = "rand: out of memory during the fetch.";

// What a shadowing generator hands back instead of a block.
struct Fault {
    const char *what;
    mxArray *(*answer)();
    const char *message;
};

const Fault kFaults[] = {
    {"double block", [] { return emu::makeHostArray(mxDOUBLE_CLASS, {65536, 1}); }, kPoolMessage},
    {"short block", [] { return emu::makeHostArray(mxSINGLE_CLASS, {65535, 1}); }, kPoolMessage},
    {"long block", [] { return emu::makeHostArray(mxSINGLE_CLASS, {65537, 1}); }, kPoolMessage},
    {"empty block", [] { return emu::makeHostArray(mxSINGLE_CLASS, {0, 0}); }, kPoolMessage},
    {"complex block", [] { return emu::makeHostArray(mxSINGLE_CLASS, {65536, 1}, true); }, kPoolMessage},
    {"integer block", [] { return emu::makeHostArray(mxINT32_CLASS, {65536, 1}); }, kPoolMessage},
    {"no block", []() -> mxArray * { return nullptr; }, kPoolMessage},
    {"host error", []() -> mxArray * { emu::raise(kHostMessage); }, kHostMessage},
};

// Answers `faulty` with the fault from its `from`-th call on (counting from
// 1), and everything else as the host's own generator does.
void installFault(const Fault &f, const std::string &faulty, int from) {
    auto calls = std::make_shared<int>(0);
    emu::setGeneratorHook([&f, faulty, from, calls](const std::string &name, int nrhs, mxArray *prhs[]) {
        if (name == faulty && ++*calls >= from) return f.answer();
        return emu::hostGenerator(name, nrhs, prhs);
    });
}

std::vector<mxArray *> walkArgs(double d, double t, bool givenStart) {
    std::vector<mxArray *> a = {emu::makeDouble(d), emu::makeDouble(1), emu::makeDouble(2),
                                emu::makeDouble(t), emu::makeDouble(1)};
    if (givenStart) a.push_back(emu::makeSingles({0, 0, 0}, {1, 3}));
    return a;
}

class HostileDyewalk : public DeliverableTest {
protected:
    HostileDyewalk() : DeliverableTest(DYEWALK_MEX) {}
};

class HostilePoisdraw : public DeliverableTest {
protected:
    HostilePoisdraw() : DeliverableTest(POISDRAW_MEX) {}
};

TEST_F(HostileDyewalk, BadUniformBlockEndsTheCallAndTheNextCallFetchesAfresh) {
    // Where the uniform pool fetches: for the random start point, at the
    // first re-entry of a walk from a given start, and in the middle of a
    // re-entry, when the 21846th exit needs the 65537th uniform sample.
    struct Where {
        const char *what;
        double d, t;
        bool givenStart;
        int faultyFetch;
    } wheres[] = {{"start point", 1, 3, false, 1},
                  {"first re-entry", 5000, 3, true, 1},
                  {"re-entry across blocks", 5000, 22000, true, 2}};
    for (const Where &w : wheres) {
        for (const Fault &f : kFaults) {
            installFault(f, "rand", w.faultyFetch);
            const emu::CallResult r = call(1, walkArgs(w.d, w.t, w.givenStart));
            EXPECT_EQ(r.error, f.message) << f.what << " at " << w.what;
            EXPECT_EQ(generatorCallsOf(r, "rand"), w.faultyFetch) << f.what << " at " << w.what;

            emu::setGeneratorHook(nullptr);
            const emu::CallResult next = ok(1, walkArgs(w.d, 3, w.givenStart));
            EXPECT_EQ(generatorCallsOf(next, "rand"), 1) << f.what << " at " << w.what;
            EXPECT_EQ(emu::dimensions(next.outputs[0]), (std::vector<size_t>{3, 3}));
            EXPECT_TRUE(reload().problems.empty());
        }
    }
}

TEST_F(HostileDyewalk, UniformsOutsideTheUnitIntervalNeitherHangNorCrash) {
    // Start points and entry points from such samples may lie anywhere; the
    // walk goes on, re-entering again wherever it finds itself outside.
    const float values[] = {0.0f, 1.0f, 2.0f, -1.0f, FLT_MAX, -FLT_MAX, INFINITY, -INFINITY, NAN, 1e-45f};
    for (bool givenStart : {false, true}) {
        for (float v : values) {
            scriptUniformDraws(std::vector<float>(300, v));
            const emu::CallResult r = ok(1, walkArgs(givenStart ? 5000 : 0.01, 50, givenStart));
            EXPECT_EQ(emu::dimensions(r.outputs[0]), (std::vector<size_t>{3, 50})) << v;
            EXPECT_TRUE(reload().problems.empty());
            emu::clearScripts();
        }
    }
}

TEST_F(HostileDyewalk, NormalsThatNoGeneratorGivesNeitherHangNorCrash) {
    const float values[] = {INFINITY, -INFINITY, NAN, FLT_MAX, -FLT_MAX};
    for (float v : values) {
        emu::script("randn", std::vector<float>(3 * 40, v));
        const emu::CallResult r = ok(1, walkArgs(1, 40, false));
        EXPECT_EQ(emu::dimensions(r.outputs[0]), (std::vector<size_t>{3, 40})) << v;
        emu::clearScripts();
    }
}

// Out of line: the stack must be empty when it returns, so anything left on
// it afterwards was left by the instructions themselves.
__attribute__((noinline)) void sinCosOutOfLine(long double phi, long double *s, long double *c) {
    sinCosExtended(phi, s, c);
}

TEST(HostileAngles, SinCosOfAnyAngleLeavesTheX87StackEmpty) {
    // 2*pi times a huge or infinite uniform sample is beyond FSINCOS's range.
    const long double angles[] = {INFINITY, -INFINITY, NAN, 0x1p63L, 0x1p64L, 2.2e39L, -2.2e39L,
                                  LDBL_MAX, 1.0L};
    for (long double phi : angles) {
        resetFpuState();
        long double s, c;
        sinCosOutOfLine(phi, &s, &c);
        const uint16_t tags = x87TagWord();
        EXPECT_EQ(tags, 0xFFFF) << static_cast<double>(phi);
        if (std::isfinite(phi)) {
            EXPECT_NEAR(static_cast<double>(s * s + c * c), 1.0, 1e-15);
        }
    }
    resetFpuState();
}

TEST_F(HostilePoisdraw, BadBlockEndsTheCallAndTheNextCallFetchesAfresh) {
    // Rates below 36 draw uniforms, 36 and above normals. The faulty pool
    // fails at its first fetch, or at its second, in the middle of the loop.
    struct Where {
        const char *generator;
        float rate;
        size_t count;
        int faultyFetch;
    } wheres[] = {{"rand", 0.001f, 2, 1},
                  {"randn", 100, 2, 1},
                  {"rand", 0.001f, 70000, 2},
                  {"randn", 100, 70000, 2}};
    for (const Where &w : wheres) {
        for (const Fault &f : kFaults) {
            installFault(f, w.generator, w.faultyFetch);
            std::vector<float> rates(w.count, w.rate);
            rates[0] = 1;  // the other pool too: the first element draws last
            rates[1] = 1000;
            const emu::CallResult r = call(1, {emu::makeSingles(rates, {1, rates.size()})});
            EXPECT_EQ(r.error, f.message) << f.what << " from " << w.generator;

            emu::setGeneratorHook(nullptr);
            const emu::CallResult next = ok(1, {emu::makeSingles({w.rate}, {1, 1})});
            EXPECT_EQ(generatorCallsOf(next, w.generator), 1) << f.what << " from " << w.generator;
            EXPECT_TRUE(reload().problems.empty());
        }
    }
}

}  // namespace
