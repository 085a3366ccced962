// Golden outputs: both deliverables on fixed inputs and fixed host samples,
// hashed bit for bit and compared with hashes recorded from the plain
// implementation. Any change to the arithmetic, the order of draws or a
// rounding shows here; a deliberate change of results must re-record them.
//
// The host samples come from an integer generator in this file (uniforms
// k * 2^-24, normals as Irwin-Hall sums of twelve of them, both exact in
// single precision), so the hashes do not depend on the C library's
// mathematical functions.
#include <float.h>
#include <stdint.h>
#include <string.h>

#include <deque>
#include <limits>

#include "emulation.h"
#include "fpu.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

float fromBits(uint32_t b) {
    float f;
    memcpy(&f, &b, 4);
    return f;
}

// FNV-1a over the bytes of the values.
uint64_t hashOf(const std::vector<float> &values, uint64_t h = 0xcbf29ce484222325ull) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(values.data());
    for (size_t i = 0; i < values.size() * sizeof(float); ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

// xorshift64*: the host's generators for this file.
struct Stream {
    uint64_t state;
    // Values the next block starts with: in element order for a trajectory
    // matrix, in the order handed out (from the last element) for a pool.
    std::deque<float> crafted;
    uint32_t next24() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<uint32_t>((state * 0x2545F4914F6CDD1Dull) >> 40);
    }
    float uniform() {
        uint32_t k;
        do k = next24(); while (k == 0);
        return static_cast<float>(k) * 0x1p-24f;
    }
    float normal() {
        double s = 0;  // exact: twelve multiples of 2^-24 below 1
        for (int i = 0; i < 12; ++i) s += next24() * 0x1p-24;
        return static_cast<float>(s - 6.0);
    }
};

Stream uniformStream, normalStream;

mxArray *goldenGenerator(const std::string &name, int nrhs, mxArray *prhs[]) {
    std::vector<size_t> dims;
    const double *v = static_cast<const double *>(mxGetData(prhs[0]));
    for (size_t i = 0; i < mxGetNumberOfElements(prhs[0]); ++i) dims.push_back(v[i] > 0 ? v[i] : 0);
    EXPECT_EQ(nrhs, 2);
    mxArray *out = emu::makeHostArray(mxSINGLE_CLASS, dims);
    float *data = static_cast<float *>(mxGetData(out));
    Stream &s = name == "rand" ? uniformStream : normalStream;
    const size_t n = mxGetNumberOfElements(out);
    for (size_t i = 0; i < n; ++i) data[i] = name == "rand" ? s.uniform() : s.normal();
    const bool poolBlock = n == 65536 && dims.size() == 2 && dims[1] == 1;
    for (size_t i = 0; i < s.crafted.size() && i < n; ++i)
        data[poolBlock ? n - 1 - i : i] = s.crafted[i];
    s.crafted.clear();
    return out;
}

class GoldenOutput : public DeliverableTest {
protected:
    explicit GoldenOutput(const char *path) : DeliverableTest(path) {}
    void SetUp() override {
        DeliverableTest::SetUp();
        uniformStream = Stream{0x9E3779B97F4A7C15ull, {}};
        normalStream = Stream{0xD1B54A32D192ED03ull, {}};
        emu::setGeneratorHook(goldenGenerator);
    }
    std::vector<float> run(const std::vector<mxArray *> &inputs) {
        const emu::CallResult r = ok(1, inputs);
        return r.failed ? std::vector<float>{} : emu::singles(r.outputs[0]);
    }
};

class GoldenDyewalk : public GoldenOutput {
protected:
    GoldenDyewalk() : GoldenOutput(DYEWALK_MEX) {}
    std::vector<float> walk(double d, double r, double h, double n, std::vector<float> p0 = {}) {
        std::vector<mxArray *> in = {emu::makeDouble(d), emu::makeDouble(r), emu::makeDouble(h),
                                     emu::makeDouble(n), emu::makeDouble(1.0)};
        if (!p0.empty()) in.push_back(emu::makeSingles(p0, {1, 3}));
        return run(in);
    }
};

class GoldenPoisdraw : public GoldenOutput {
protected:
    GoldenPoisdraw() : GoldenOutput(POISDRAW_MEX) {}
    std::vector<float> draw(const std::vector<float> &rates) {
        return run({emu::makeSingles(rates, {rates.size(), 1})});
    }
};

TEST_F(GoldenDyewalk, TrajectoriesKeepEveryBit) {
    // Frequent exits through wall and both caps with pool refills on the way
    // (sigma = 0.3 in R = 1, H = 2), rare exits from a given start point,
    // and a walk through non-finite and extreme increments.
    uint64_t h = hashOf(walk(0.045, 1, 2, 120000));
    h = hashOf(walk(0.045, 1, 2, 7), h);  // continues with the pool's leftovers
    h = hashOf(walk(2e-4, 3, 7, 50000, {0.5f, -1.25f, 3.0f}), h);
    normalStream.crafted = {kNaN, 0, 0,   0, 0, 5,      kInf, 0, 0,      0, 0, 0,
                           -0.0f, -0.0f, -0.0f,        fromBits(1), 0, 0,
                           1e30f, 0, 0,  0, -kInf, 0,  0, 0, kNaN,      0.25f, 0, 0};
    h = hashOf(walk(0.5, 1, 2, 12), h);
    EXPECT_EQ(h, 0x2856033ba4e98ab9ull) << std::hex << h;
}

TEST_F(GoldenDyewalk, DegenerateCylindersAndNaNsKeepEveryBit) {
    // NaNs of both signs and several payloads meeting in the running
    // position, infinities cancelling, an infinite cylinder, a radius that
    // is 0 in single precision and a length whose half is no single value.
    const std::vector<float> nans = {kNaN, 0, 0,  -kNaN, 0, 0,  fromBits(0x7FC00001), fromBits(0xFFC00002), 0,
                                     fromBits(0xFFC00003), fromBits(0x7FC00004), 0,  kInf, -kInf, 0,
                                     0, 0, 5,  0.1f, 0.2f, 0.3f,  -kInf, kInf, 0,  0, 0, -5,  0.5f, 0, 0};
    normalStream.crafted = std::deque<float>(nans.begin(), nans.end());
    uint64_t h = hashOf(walk(0.5, 1, 2, 10, {0, 0, 0}));
    normalStream.crafted = {kInf, 0, 0,  -kInf, kInf, 0,  kNaN, 1e38f, -1e38f,  0, 0, kInf,  0, 0, -kInf};
    h = hashOf(walk(0.5, kInf, kInf, 5, {0, 0, 0}), h);
    h = hashOf(walk(1e-3, 1e-46, 2, 50), h);
    h = hashOf(walk(1e-3, 1, 1e-45, 50), h);
    h = hashOf(walk(1e-90, 2e-30, 3e-30, 50), h);
    EXPECT_EQ(h, 0xa64e83324cc1dbd1ull) << std::hex << h;
}

TEST_F(GoldenDyewalk, LongWalksInWideCylindersKeepEveryBit) {
    // Long stretches far from the surface with the odd exit (sigma = 1e-3 in
    // R = 1, H = 2; sigma = 0.02 in R = 3, H = 7 from near the top cap), and
    // a walk whose increments carry an infinity and a NaN in mid-stretch.
    uint64_t h = hashOf(walk(5e-7, 1, 2, 300000));
    h = hashOf(walk(2e-4, 3, 7, 100000, {0.5f, -1.25f, 3.4f}), h);
    std::vector<float> inc(3 * 5000, 0.25f);
    inc[3 * 2000] = kInf;
    inc[3 * 3000 + 1] = kNaN;
    normalStream.crafted = std::deque<float>(inc.begin(), inc.end());
    h = hashOf(walk(5e-7, 1, 2, 5000, {0, 0, 0}), h);
    EXPECT_EQ(h, 0xc274c14e753ba0c7ull) << std::hex << h;
}

// Rates that reach every branch of the sampler: NaN, zeros, negatives,
// subnormals, both sides of 36, counts beyond 2^24 and infinities.
std::vector<float> specialRates() {
    return {fromBits(0x7FC01234), 0.0f, -0.0f, -1.0f, -kInf, -fromBits(1), fromBits(1),
            0.5f, 5.0f, 20.0f, 35.9f, 35.999996f, 36.0f, 100.0f, 1e4f, 1e7f, 3e7f, 1e30f,
            FLT_MAX, kInf};
}

// Rates spread over [0, 100] from a fixed integer sequence, with the
// special ones mixed in.
std::vector<float> mixedRates(size_t n) {
    std::vector<float> rates;
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        rates.push_back(static_cast<float>(x >> 8) * 0x1p-24f * 100.0f);
    }
    const std::vector<float> special = specialRates();
    for (size_t i = 0; i < special.size(); ++i) rates[i * (n / special.size())] = special[i];
    return rates;
}

TEST_F(GoldenPoisdraw, CountsKeepEveryBit) {
    uint64_t h = hashOf(draw(specialRates()));
    h = hashOf(draw(mixedRates(40000)), h);
    // Normal samples that put the approximation on and near whole numbers,
    // below zero, and on infinite rates with every sign of the sample.
    EXPECT_TRUE(reload().problems.empty());
    normalStream.crafted = {-6.125f, -6.5f, -6.0f, -5.999999f, 0.75f, -0.25f, 1.5f, 0.0f,
                           -0.0f, 1.0f, -1.0f, 0.0f, 1e-30f, -1e-30f, 3.5f / 5792.6187f};
    h = hashOf(draw({33554432.0f, 100, kInf, kInf, kInf, kInf, 100, 100, 100, 100, 100, 36, 36,
                     36, 36}),
               h);
    EXPECT_EQ(h, 0x9d7f095a4a76d2fdull) << std::hex << h;
}

TEST_F(GoldenPoisdraw, CountsUnderTheCallersControlSettingsKeepEveryBit) {
    // The sampler computes in whatever rounding the caller has in force, at
    // extended precision whatever the caller's precision, truncates toward
    // zero all the same and gives the caller's setting back.
    const std::vector<float> rates = mixedRates(20000);
    const uint16_t controls[] = {0x0B7F /* upward */, 0x077F /* downward */,
                                 0x0F7F /* toward zero */, 0x027F /* 53 bits */,
                                 0x007F /* 24 bits */};
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint16_t cw : controls) {
        setX87ControlWord(cw);
        const emu::CallResult r = emu::call(module_, 1, {emu::makeSingles(rates, {rates.size(), 1})});
        const uint16_t after = x87ControlWord();
        resetFpuState();
        ASSERT_FALSE(r.failed) << r.error;
        EXPECT_EQ(after, cw);
        h = hashOf(emu::singles(r.outputs[0]), h);
    }
    EXPECT_EQ(h, 0x280ec4030d8ca31full) << std::hex << h;
}

}  // namespace
