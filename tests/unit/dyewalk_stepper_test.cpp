// The walk itself, with scripted increments and uniform samples: boundaries,
// re-entry through wall and caps, extended-precision running position, NaN.
#include <math.h>

#include <deque>
#include <limits>

#include "emulation.h"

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

TEST_F(DyewalkStepper, EntryAnglesUseExtendedPi) {
    // U3 = 1/2 puts the entry at the angle pi. pi rounded to extended lies
    // 5.0e-20 above pi, so y = rho sin(pi) is a few 1e-20 below zero
    // (FSINCOS reduces with its own 66-bit pi); pi rounded to double lies
    // 1.2e-16 below pi and would give y = +1.2e-16 rho.
    struct Case {
        float u1, x;
    } cases[] = {{0.9f, -1.0f},   // side wall, rho = R = 1
                 {0.2f, -0.5f}};  // top cap, rho = sqrt(1/4)
    for (const Case &c : cases) {
        EXPECT_TRUE(reload().problems.empty());
        scriptUniformDraws({c.u1, 0.25f, 0.5f});
        const auto p = walk(kUnitSigma, 1, 2, {0, 0, 0}, {3, 0, 0});
        EXPECT_EQ(p[0], c.x);
        EXPECT_LT(p[1], 0.0f) << c.u1;
        EXPECT_GT(p[1], -1e-19f) << c.u1;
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

TEST_F(DyewalkStepper, FreeStretchesNeverPassAnExit) {
    // sigma = 2^-10 in R = 1, H = 10, from the centre. Far from the surface
    // the walk skips its exit test for as many steps as the chunk's largest
    // increment allows; each walk here leaves on one step, which must be
    // caught: one long step among short ones (in two places of the chunk),
    // the same in the last few increments of a short chunk, and a diagonal
    // march whose distance from the axis grows by sqrt(2) per step.
    struct Case {
        const char *what;
        int n, exitStep;
        std::vector<float> (*increments)(int n, int exitStep);
    } cases[] = {
        {"long step", 1024, 600,
         [](int n, int e) {
             std::vector<float> v(3 * n, 0.0f);
             for (int k = 0; k < n; ++k) v[3 * k] = -1.0f / 1024;
             v[3 * (e - 1)] = 2000;
             return v;
         }},
        {"long step", 1024, 597,
         [](int n, int e) {
             std::vector<float> v(3 * n, 0.0f);
             for (int k = 0; k < n; ++k) v[3 * k] = -1.0f / 1024;
             v[3 * (e - 1)] = 2000;
             return v;
         }},
        {"long step in a chunk's tail", 1031, 1031,
         [](int n, int e) {
             std::vector<float> v(3 * n, 0.0f);
             for (int k = 0; k < n; ++k) v[3 * k] = -1.0f / 1024;
             v[3 * (e - 1)] = 2000;
             return v;
         }},
        {"diagonal", 800, 725,
         [](int n, int) {
             std::vector<float> v(3 * n, 0.0f);
             for (int k = 0; k < n; ++k) v[3 * k] = v[3 * k + 1] = 1;
             return v;
         }},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(reload().problems.empty());
        scriptUniformDraws({0.9f, 0.5f, 0.0f});  // enters at (1, 0, 0)
        emu::CallResult r;
        const auto p = walk(0x1p-21, 1, 10, {0, 0, 0}, c.increments(c.n, c.exitStep), &r);
        ASSERT_EQ(p.size(), 3u * c.n) << c.what;
        for (int k = 0; k < c.n; ++k) {
            const long double x = p[3 * k], y = p[3 * k + 1], z = p[3 * k + 2];
            ASSERT_TRUE(x * x + y * y <= 1 + 0x1p-20L && fabsl(z) <= 5) << c.what << ": step " << k + 1;
        }
        const int e = c.exitStep - 1;
        EXPECT_EQ(std::vector<float>(p.begin() + 3 * e, p.begin() + 3 * e + 3), (std::vector<float>{1, 0, 0}))
            << c.what;
        EXPECT_EQ(generatorCallsOf(r, "rand"), 1) << c.what;
    }
}

TEST_F(DyewalkStepper, PositionsAreRoundedOnceFromExtendedPrecision) {
    // From x = 1 + 2^-23, one step of sigma dx = -(2^-24 - 2^-60) reaches
    // 1 + 2^-24 + 2^-60, just above the midpoint of 1 and 1 + 2^-23: stored
    // as 1 + 2^-23. Held or rounded in double on the way, it would be the
    // midpoint and go to 1. Near the wall the step is tested, far from it
    // it runs free.
    const float sigma = 0x1p-24f * (1 - 0x1p-18f);
    const double d = static_cast<double>(sigma) * sigma / 2;
    for (double r : {1 + 0x1p-22, 10.0}) {
        const auto p = walk(d, r, 10, {1 + 0x1p-23f, 0, 0}, {-(1 + 0x1p-18f), 0, 0});
        EXPECT_EQ(p[0], 1 + 0x1p-23f) << "R = " << r;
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

// The call written out step by step, from its six inputs (p0 null: drawn)
// and the host's samples, in plain extended-precision arithmetic with the C
// library's sine and cosine: R_f, H_f, sigma, N, the start point, then the
// walk with its re-entries.
std::vector<float> referenceWalk(double d, double r, double h, double t, double dt, const float *p0,
                                const std::vector<float> &increments, std::deque<float> uniforms) {
    auto next = [&uniforms] {
        const float u = uniforms.front();
        uniforms.pop_front();
        return u;
    };
    const float rf = static_cast<float>(r), hf = static_cast<float>(h);
    const float sigma = static_cast<float>(sqrtl((2.0L * d) * dt));
    const double q = static_cast<double>(static_cast<long double>(t) / dt);
    const long n = static_cast<long>(floor(q + 0.5));
    long double x, y, z;
    if (p0 != nullptr) {
        x = p0[0], y = p0[1], z = p0[2];
    } else {
        const float u1 = next(), u2 = next(), u3 = next();
        const float radial = static_cast<float>(static_cast<long double>(static_cast<float>(sqrtl(u1))) * rf);
        const float phi = static_cast<float>((2.0L * 3.141592653589793) * u2);
        x = static_cast<float>(static_cast<long double>(static_cast<float>(cosl(phi))) * radial);
        y = static_cast<float>(static_cast<long double>(static_cast<float>(sinl(phi))) * radial);
        z = static_cast<float>((static_cast<long double>(u3) - 0.5L) * hf);
    }
    const long double pi = 3.141592653589793238462643383279502884L;
    const long double R = rf, H = hf, s = sigma;
    std::vector<float> out;
    for (long k = 0; k < n; ++k) {
        x = x + s * increments[3 * k];
        y = y + s * increments[3 * k + 1];
        z = z + s * increments[3 * k + 2];
        if (x * x + y * y > R * R || fabsl(z) > H / 2) {
            const long double u1 = next(), u2 = next(), u3 = next();
            const long double along = (H + R) * u1, phi = (2 * u3) * pi;
            const long double rho = along > R ? R : R * sqrtl(u2);
            z = along > R ? (u2 - 0.5L) * H : (2 * along > R ? H / 2 : -H / 2);
            x = rho * cosl(phi);
            y = rho * sinl(phi);
        }
        out.insert(out.end(), {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    }
    return out;
}

TEST_F(DyewalkStepper, EveryBitFollowsTheDesignsFormulas) {
    // Six inputs of no special value (dt not 1, so sigma has two factors),
    // 300 steps of sigma = 0.3 in R = 0.77, H = 1.93: about one exit in five,
    // through wall and caps; with a given and with a drawn start point.
    const double d = 1.23, r = 0.77, h = 1.93, dt = 0.037, t = 300.37 * dt;
    std::vector<float> increments, uniforms;
    uint32_t state = 2463534242u;
    auto next24 = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state >> 8;
    };
    for (int i = 0; i < 3 * 300; ++i) increments.push_back(static_cast<float>(next24()) * 0x1p-22f - 2.0f);
    for (int i = 0; i < 1000; ++i) uniforms.push_back(static_cast<float>(next24() | 1) * 0x1p-24f);
    const float p0[3] = {0.1f, -0.6f, 0.9f};
    for (bool given : {true, false}) {
        EXPECT_TRUE(reload().problems.empty());
        emu::script("randn", increments);
        scriptUniformDraws(uniforms);
        std::vector<mxArray *> in = {emu::makeDouble(d), emu::makeDouble(r), emu::makeDouble(h),
                                     emu::makeDouble(t), emu::makeDouble(dt)};
        if (given) in.push_back(emu::makeSingles({p0[0], p0[1], p0[2]}, {3, 1}));
        const emu::CallResult res = ok(1, in);
        const std::vector<float> expected = referenceWalk(
            d, r, h, t, dt, given ? p0 : nullptr, increments,
            std::deque<float>(uniforms.begin(), uniforms.end()));
        ASSERT_EQ(expected.size(), 900u);
        const std::vector<float> got = emu::singles(res.outputs[0]);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << "element " << i << (given ? ", given start" : ", drawn start");
        EXPECT_GT(generatorCallsOf(res, "rand"), 0);
        emu::clearScripts();
    }
}

}  // namespace
