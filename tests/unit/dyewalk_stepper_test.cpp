// The walk itself, with scripted increments and uniform samples: boundaries,
// re-entry through wall and caps, extended-precision running position, NaN.
#include <math.h>

#include <limits>

#include "emulation.h"
#include "fpu.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

class DyewalkStepper : public DeliverableTest {
protected:
    DyewalkStepper() : DeliverableTest(DYEWALK_MEX) {}

    // Walks from p0 through the given increments (three per step) with
    // sigma = sqrt(2 D dt); returns the columns.
    std::vector<float> walk(double d, double r, double h, std::vector<float> p0,
                            const std::vector<float> &increments, emu::CallResult *out = nullptr) {
        emu::script("randn", increments);
        const emu::CallResult res =
            ok(1, {emu::makeDouble(d), emu::makeDouble(r), emu::makeDouble(h),
                   emu::makeDouble(increments.size() / 3), emu::makeDouble(1.0),
                   emu::makeSingles(p0, {1, 3})});
        if (out) *out = res;
        return res.failed ? std::vector<float>{} : emu::singles(res.outputs[0]);
    }
};

// sigma = 1 exactly: D = 0.5 with dt = 1.
const double kUnitSigma = 0.5;

TEST_F(DyewalkStepper, ZeroIncrementsRepeatTheStartPointAndDrawNothing) {
    emu::CallResult r;
    const auto p = walk(kUnitSigma, 1, 2, {0.25f, -0.5f, 0.75f}, std::vector<float>(12, 0.0f), &r);
    EXPECT_EQ(p, (std::vector<float>{0.25f, -0.5f, 0.75f, 0.25f, -0.5f, 0.75f, 0.25f, -0.5f, 0.75f,
                                     0.25f, -0.5f, 0.75f}));
    EXPECT_EQ(generatorCallsOf(r, "rand"), 0);
}

TEST_F(DyewalkStepper, WallAndCapsCountAsInside) {
    emu::CallResult r;
    const auto p = walk(kUnitSigma, 1, 2, {0, 0, 0},
                        {1, 0, 0,    // onto the side wall
                         -1, 1, 0,   // onto the wall elsewhere
                         0, -1, 1,   // onto the top cap
                         0, 0, -2},  // onto the bottom cap
                        &r);
    EXPECT_EQ(p, (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1}));
    EXPECT_EQ(generatorCallsOf(r, "rand"), 0);
}

TEST_F(DyewalkStepper, ReentryThroughWallAndCaps) {
    const float halfRoot2 = static_cast<float>(sqrtl(2.0L) / 2);
    const float quarterRoot2 = static_cast<float>(sqrtl(2.0L) / 4);
    struct Case {
        float u1;
        std::vector<float> entry;
    } cases[] = {
        {0.9f, {halfRoot2, halfRoot2, -0.5f}},      // t = 2.7: side wall
        {0.2f, {quarterRoot2, quarterRoot2, 1.0f}},  // t = 0.6: top cap
        {0.1f, {quarterRoot2, quarterRoot2, -1.0f}}, // t = 0.3: bottom cap
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(reload().problems.empty());
        // Stay, then leave: three draws, and the point outside is never stored.
        scriptUniformDraws({c.u1, 0.25f, 0.125f});
        emu::CallResult r;
        const auto p = walk(kUnitSigma, 1, 2, {0, 0, 0}, {0.5f, 0, 0, 3, 0, 0}, &r);
        EXPECT_EQ(std::vector<float>(p.begin(), p.begin() + 3), (std::vector<float>{0.5f, 0, 0}));
        EXPECT_EQ(std::vector<float>(p.begin() + 3, p.end()), c.entry) << c.u1;
        EXPECT_EQ(generatorCallsOf(r, "rand"), 1);
    }
}

TEST_F(DyewalkStepper, EachExitDrawsExactlyThreeUniforms) {
    // Two exits through the side wall; the second entry's height and angle
    // come from draws four to six.
    scriptUniformDraws({0.9f, 0.25f, 0.0f, 0.9f, 0.75f, 0.5f});
    const auto p = walk(kUnitSigma, 1, 2, {0, 0, 0}, {0, 0, 5, 0, 0, 0, 0, 0, -5});
    EXPECT_EQ(std::vector<float>(p.begin(), p.begin() + 3), (std::vector<float>{1, 0, -0.5f}));
    EXPECT_EQ(std::vector<float>(p.begin() + 3, p.begin() + 6), (std::vector<float>{1, 0, -0.5f}));
    EXPECT_EQ(p[6], -1.0f);
    EXPECT_LT(fabsf(p[7]), 1e-6f);
    EXPECT_EQ(p[8], 0.5f);
}

TEST_F(DyewalkStepper, LongStraightWalksMeetTheSurfaceOnTheRightStep) {
    // sigma = 2^-10 and a unit increment along one axis: the molecule marches
    // from -0.5 on that axis, reaches the wall (or the cap) exactly on step
    // 1536, where it is still inside, and leaves on step 1537. Far from the
    // surface the walk skips its exit test, so this checks that it takes the
    // test up again in time.
    struct Case {
        int axis;
        double r, h;
    } cases[] = {{0, 1, 10}, {1, 1, 10}, {2, 10, 2}};
    for (const Case &c : cases) {
        EXPECT_TRUE(reload().problems.empty());
        const int n = 1600, last = 1536;
        std::vector<float> inc(3 * n, 0.0f), p0(3, 0.0f);
        for (int k = 0; k < n; ++k) inc[3 * k + c.axis] = 1;
        p0[c.axis] = -0.5f;
        scriptUniformDraws({0.9f, 0.25f, 0.125f});
        emu::CallResult r;
        const auto p = walk(0x1p-21, c.r, c.h, p0, inc, &r);
        ASSERT_EQ(p.size(), 3u * n);
        for (int k = 1; k <= last; ++k) {
            for (int a = 0; a < 3; ++a)
                ASSERT_EQ(p[3 * (k - 1) + a], a == c.axis ? k * 0x1p-10f - 0.5f : 0.0f)
                    << "axis " << c.axis << " step " << k;
        }
        EXPECT_NE(p[3 * last + c.axis], (last + 1) * 0x1p-10f - 0.5f) << "the point outside was stored";
        EXPECT_EQ(generatorCallsOf(r, "rand"), 1);
    }
}

TEST_F(DyewalkStepper, TiesOfTheCapChoice) {
    // R = H = 1: U1 = 0.5 gives t = R (top cap), U1 = 0.25 gives t = R/2 (bottom).
    scriptUniformDraws({0.5f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f});
    const auto p = walk(kUnitSigma, 1, 1, {0, 0, 0}, {0, 0, 2, 0, 0, -2});
    EXPECT_EQ(p, (std::vector<float>{0, 0, 0.5f, 0, 0, -0.5f}));
}

TEST_F(DyewalkStepper, RunningPositionIsKeptInExtendedPrecision) {
    // sigma = 1e-8: one step does not change the stored x, ten steps do.
    std::vector<float> inc;
    for (int i = 0; i < 10; ++i) inc.insert(inc.end(), {1, 0, 0});
    const auto p = walk(5e-17, 10, 10, {1, 0, 0}, inc);
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_GT(p[27], 1.0f);
}

TEST_F(DyewalkStepper, NanStaysUntilAnAxialExit) {
    scriptUniformDraws({0.9f, 0.5f, 0.0f});
    const auto p = walk(kUnitSigma, 1, 2, {0, 0, 0}, {kNaN, 0, 0, 5, 0, 0, 0, 0, 5, 0, 0, 0});
    EXPECT_TRUE(std::isnan(p[0]));
    EXPECT_TRUE(std::isnan(p[3]));  // a NaN radius never counts as outside
    EXPECT_EQ(std::vector<float>(p.begin() + 6, p.begin() + 9), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(std::vector<float>(p.begin() + 9, p.end()), (std::vector<float>{1, 0, 0}));
}

TEST_F(DyewalkStepper, CallerFindsTheDefaultX87StateAndItsOwnSseSettingsAfterwards) {
    setX87ControlWord(kX87TruncatingControl);
    setMxcsr(0x7F80);
    const auto p = walk(kUnitSigma, 1, 2, {0, 0, 0}, {0.1f, 0, 0});
    const uint16_t cw = x87ControlWord();
    const uint32_t csr = mxcsr();
    resetFpuState();
    EXPECT_EQ(cw, kX87DefaultControl);
    EXPECT_EQ(csr, 0x7F80u);
    EXPECT_EQ(p[0], 0.1f);
}

}  // namespace
