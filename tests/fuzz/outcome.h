// Whether a call ended as it may: with the message that its arguments call
// for, or (with a hostile host) with a message about the host's answer or
// the host's own error, or with a result of the right class and shape whose
// values are what a sound host allows.
#ifndef TESTS_FUZZ_OUTCOME_H
#define TESTS_FUZZ_OUTCOME_H

#include <string>

#include "calls.h"

// Empty when the outcome is allowed; otherwise what is wrong with it.
// hostMisbehaved: a generator answer of this call differed from the host's.
// soundSamples: every sample the deliverable may draw is one a real
// generator gives, so the result's values can be checked too.
std::string checkOutcome(const FuzzCall &call, const emu::CallResult &r, bool hostMisbehaved,
                         bool soundSamples);

#endif
