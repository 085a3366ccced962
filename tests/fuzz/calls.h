// Generated calls of both deliverables: every number of inputs from 0 to 8
// and of outputs from 0 to 3, inputs of every class the host has, odd
// shapes, and the values that matter (signed zeros, subnormals, infinities,
// NaNs, huge and tiny numbers, points on and just beyond the cylinder's
// surface, rates around 36). Step counts and array sizes stay small, so a
// call is cheap.
#ifndef TESTS_FUZZ_CALLS_H
#define TESTS_FUZZ_CALLS_H

#include <string>
#include <vector>

#include "choices.h"
#include "mexemu.h"

enum Target { kDyewalk = 0, kPoisdraw = 1 };

struct FuzzCall {
    Target target;
    int nlhs;
    std::vector<mxArray *> inputs;  // test arrays, freed by emu::releaseTestArrays
    bool hostileHost;               // the host's rand and randn may misbehave
};

// The walks that a call may ask for stay below this many steps.
constexpr double kMaxSteps = 4096;

FuzzCall generateCall(Choices &c);
std::string describeCall(const FuzzCall &call);

#endif
