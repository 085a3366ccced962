// A host whose rand and randn misbehave now and then, as a user's rand.m or
// randn.m shadowing the host's generators can: at each generator call it
// answers normally, or with odd values in a well-formed answer, the wrong
// class, size or shape, no array at all, or an error raised half-way.
#ifndef TESTS_FUZZ_HOSTILE_HOST_H
#define TESTS_FUZZ_HOSTILE_HOST_H

#include "choices.h"

// The error that the hostile host raises.
extern const char kHostileHostError[];

// What the hostile host did while installed.
struct HostileAnswers {
    bool misbehaved = false;  // an answer differed from the host's own
    bool oddValues = false;   // an answer held values no real generator gives;
                              // a pool may keep them for later calls
};

// Installs the hostile generators until emu::setGeneratorHook(nullptr).
// Both pointers must outlive the hook.
void installHostileHost(Choices *choices, HostileAnswers *seen);

#endif
