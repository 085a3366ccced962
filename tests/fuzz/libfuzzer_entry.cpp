// libFuzzer entry on the same argument generator and checks as
// fuzz_deliverables: each input's bytes decide a few calls. Built by
// scripts/libfuzzer.sh (clang, -DVELQUOR_LIBFUZZER=ON, with the sanitizers).
// The deliverables stay loaded for the whole run, as libFuzzer keeps
// reading the coverage counters of every module it has seen; so once a
// hostile answer has left odd values in a pool, that deliverable's result
// values are no longer checked (messages, shapes, accounting and the
// sanitizers still are).
#include <stdio.h>
#include <stdlib.h>

#include "calls.h"
#include "fpu.h"
#include "hostile_host.h"
#include "outcome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static emu::Module modules[2] = {emu::load(DYEWALK_MEX), emu::load(POISDRAW_MEX)};
    static bool tainted[2] = {false, false};
    Choices c;
    c.data = data;
    c.size = size;
    for (int k = 0; k < 4 && c.used < size; ++k) {
        FuzzCall call = generateCall(c);
        HostileAnswers seen;
        if (call.hostileHost) installHostileHost(&c, &seen);
        const emu::CallResult r = emu::call(modules[call.target], call.nlhs, call.inputs);
        const bool fpuKept = x87TagWord() == 0xFFFF && x87ControlWord() == kX87DefaultControl &&
                             (mxcsr() & ~0x3Fu) == kMxcsrDefault;
        resetFpuState();
        emu::setGeneratorHook(nullptr);
        std::string bad = checkOutcome(call, r, seen.misbehaved, !tainted[call.target]);
        if (bad.empty() && !fpuKept) bad = "floating-point state not kept";
        tainted[call.target] = tainted[call.target] || seen.oddValues;
        if (!bad.empty()) {
            fprintf(stderr, "fuzz: %s\n  %s\n  %s\n", bad.c_str(), describeCall(call).c_str(),
                    r.failed ? ("error: " + r.error).c_str() : "succeeded");
            abort();
        }
        emu::releaseTestArrays();
    }
    return 0;
}
