// Helpers shared by the unit tests on the host emulation.
#ifndef TESTS_EMULATION_H
#define TESTS_EMULATION_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mexemu.h"

// Loads one deliverable per test and clears it afterwards, checking that
// the clear left nothing behind.
class DeliverableTest : public ::testing::Test {
protected:
    explicit DeliverableTest(const char *path) : path_(path) {}
    void SetUp() override;
    void TearDown() override;

    emu::CallResult call(int nlhs, const std::vector<mxArray *> &inputs);
    // Calls that must succeed and leave the accounting clean.
    emu::CallResult ok(int nlhs, const std::vector<mxArray *> &inputs);
    emu::CallResult reload();

    emu::Module module_;
    const char *path_;
};

// A 65536-element block whose elements are handed out in the order given:
// draws[0] sits at the last index, since pools hand out from the end.
std::vector<float> blockHandingOut(const std::vector<float> &draws, float fill = 0.5f);

// Script the host's rand so that the next uniform draws are exactly these.
void scriptUniformDraws(const std::vector<float> &draws);

bool contains(const std::vector<std::string> &ops, const std::string &op);
int countOf(const std::vector<std::string> &ops, const std::string &op);
int generatorCallsOf(const emu::CallResult &r, const std::string &name);
// True when the call created an array, called the host or set up the pools.
bool createsSomething(const emu::CallResult &r);
// Raises the x87 precision flag (masked), as a caller's inexact arithmetic
// would: a callee must hand it back as it found it.
void raiseX87PrecisionFlag();

#endif
