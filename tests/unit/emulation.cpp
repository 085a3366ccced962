/*
 * Runs each test against a freshly loaded module and checks afterwards that nothing is left over.
 * SetUp resets the emulation's scripts, hook and seeds before loading, so tests start alike. The
 * call helpers build on one another, ok on call, and the free functions prepare draws or inspect a
 * result's recorded operations.
 */
#include "emulation.h"

#include <algorithm>

void DeliverableTest::SetUp() {
    emu::failOperation("", 0, "");
    emu::clearScripts();
    emu::setGeneratorHook(nullptr);
    emu::seed("rand", 5489u);
    emu::seed("randn", 1234u);
    module_ = emu::load(path_);
}

void DeliverableTest::TearDown() {
    emu::failOperation("", 0, "");
    if (module_.handle != nullptr) {
        const emu::CallResult r = emu::clear(module_);
        // The streamed message is evaluated only on failure, so front() never touches an empty
        // list.
        EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    }
    emu::setGeneratorHook(nullptr);
    emu::clearScripts();
    // Must precede the count below, which expects zero host arrays.
    emu::releaseTestArrays();
    EXPECT_EQ(emu::hostArrayCount(), 0u);
}

emu::CallResult DeliverableTest::call(int nlhs, const std::vector<mxArray *> &inputs) {
    emu::CallResult r = emu::call(module_, nlhs, inputs);
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    return r;
}

emu::CallResult DeliverableTest::ok(int nlhs, const std::vector<mxArray *> &inputs) {
    emu::CallResult r = call(nlhs, inputs);
    EXPECT_FALSE(r.failed) << r.error;
    return r;
}

// Returns the clear's result unchecked; callers must inspect its problems themselves.
emu::CallResult DeliverableTest::reload() {
    emu::CallResult r = emu::clear(module_);
    module_ = emu::load(path_);
    return r;
}

std::vector<float> blockHandingOut(const std::vector<float> &draws, float fill) {
    std::vector<float> block(65536, fill);
    // Two draws land at 65535 and 65534; more than 65536 would wrap the index.
    for (size_t i = 0; i < draws.size(); ++i) block[65535 - i] = draws[i];
    return block;
}

void scriptUniformDraws(const std::vector<float> &draws) { emu::script("rand", blockHandingOut(draws)); }

bool contains(const std::vector<std::string> &ops, const std::string &op) {
    return std::find(ops.begin(), ops.end(), op) != ops.end();
}

int countOf(const std::vector<std::string> &ops, const std::string &op) {
    return static_cast<int>(std::count(ops.begin(), ops.end(), op));
}

int generatorCallsOf(const emu::CallResult &r, const std::string &name) {
    int n = 0;
    for (const auto &g : r.generatorCalls) n += g.name == name;
    return n;
}

bool createsSomething(const emu::CallResult &r) {
    // rfind at position 0 is a prefix test.
    for (const std::string &op : r.ops)
        if (op.rfind("mxCreate", 0) == 0 || op == "mexCallMATLAB" || op == "mexAtExit") return true;
    return false;
}

void raiseX87PrecisionFlag() {
    unsigned char env[28];
    __asm__ __volatile__("fnstenv %0" : "=m"(env));
    // Byte 4 starts the status word; 0x20 is its precision bit.
    env[4] |= 0x20;
    __asm__ __volatile__("fldenv %0" : : "m"(env));
}
