// Seeded fuzzing of both deliverables on the host emulation.
//   fuzz_deliverables [--calls N] [--seed S]
// The defaults come from VELQUOR_FUZZ_CALLS and VELQUOR_FUZZ_SEED, else
// 100000 calls with seed 1. The same seed and count repeat a run exactly.
// Every call must end as outcome.h allows, account for every array, and
// leave the floating-point unit as the caller needs it; the deliverables are
// cleared and loaded again now and then. Exit status 1 on any violation.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>

#include "calls.h"
#include "fpu.h"
#include "hostile_host.h"
#include "outcome.h"

namespace {

unsigned long long option(int argc, char **argv, const char *flag, const char *env,
                          unsigned long long fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (strcmp(argv[i], flag) == 0) return strtoull(argv[i + 1], nullptr, 0);
    const char *v = getenv(env);
    return v != nullptr && *v != '\0' ? strtoull(v, nullptr, 0) : fallback;
}

// After any call the x87 stack is empty and both units run in the default
// control setting: the host called in that setting, and both functions
// leave the caller's.
std::string fpuAfterCall() {
    const uint16_t tags = x87TagWord(), control = x87ControlWord();
    const uint32_t csr = mxcsr();
    resetFpuState();
    if (tags != 0xFFFF) return "values left on the x87 stack";
    if (control != kX87DefaultControl) return "x87 control word changed";
    if ((csr & ~0x3Fu) != kMxcsrDefault) return "MXCSR control bits changed";
    return "";
}

// A call that does not return in time hangs: say which, and stop.
char hangMessage[160];
const unsigned kCallSeconds = 30;

void onHang(int) {
    const ssize_t ignored = write(2, hangMessage, strlen(hangMessage));
    (void)ignored;
    _exit(1);
}

struct Run {
    emu::Module modules[2];
    const char *paths[2] = {DYEWALK_MEX, POISDRAW_MEX};
    unsigned long long seed = 1;
    unsigned long long failures = 0;
};

void report(Run &run, unsigned long long i, const std::string &what, const std::string &detail) {
    ++run.failures;
    fprintf(stderr, "fuzz: call %llu of seed %llu: %s\n  %s\n", i, run.seed, what.c_str(), detail.c_str());
}

void clearAndCheck(Run &run, int target, unsigned long long i) {
    const emu::CallResult r = emu::clear(run.modules[target]);
    if (!r.problems.empty()) report(run, i, "clear: " + r.problems.front(), run.paths[target]);
}

}  // namespace

int main(int argc, char **argv) {
    Run run;
    const unsigned long long calls = option(argc, argv, "--calls", "VELQUOR_FUZZ_CALLS", 100000);
    run.seed = option(argc, argv, "--seed", "VELQUOR_FUZZ_SEED", 1);
    std::mt19937_64 engine(run.seed);
    Choices choices;
    choices.engine = &engine;
    emu::seed("rand", static_cast<uint32_t>(run.seed));
    emu::seed("randn", static_cast<uint32_t>(run.seed >> 32) ^ 0x9E3779B9u);
    for (int t = 0; t < 2; ++t) run.modules[t] = emu::load(run.paths[t]);

    // A deliverable whose pools may hold odd values from a hostile answer,
    // until it is cleared.
    bool tainted[2] = {false, false};
    unsigned long long made[2] = {0, 0}, hostile = 0;
    std::map<std::string, unsigned long long> endings;
    signal(SIGALRM, onHang);
    for (unsigned long long i = 0; i < calls && run.failures < 10; ++i) {
        if (chance(choices, 4)) {
            const int t = static_cast<int>(pick(choices, 2));
            clearAndCheck(run, t, i);
            run.modules[t] = emu::load(run.paths[t]);
            tainted[t] = false;
        }
        FuzzCall call = generateCall(choices);
        HostileAnswers seen;
        if (call.hostileHost) installHostileHost(&choices, &seen);
        snprintf(hangMessage, sizeof hangMessage, "fuzz: call %llu of seed %llu did not return within %u s\n",
                 i, run.seed, kCallSeconds);
        alarm(kCallSeconds);
        const emu::CallResult r = emu::call(run.modules[call.target], call.nlhs, call.inputs);
        alarm(0);
        const std::string fpu = fpuAfterCall();
        emu::setGeneratorHook(nullptr);

        std::string bad = checkOutcome(call, r, seen.misbehaved, !tainted[call.target]);
        tainted[call.target] = tainted[call.target] || seen.oddValues;
        if (bad.empty()) bad = fpu;
        // Between calls the host holds only the pools' persistent arrays:
        // the request pair and at most two blocks per deliverable.
        if (bad.empty() && emu::hostArrayCount() > 7) bad = "more persistent arrays than the pools hold";
        if (!bad.empty()) report(run, i, bad, describeCall(call) + "\n  " + (r.failed ? "error: " + r.error : "succeeded"));
        ++made[call.target];
        ++endings[std::string(call.target == kDyewalk ? "dyewalk: " : "poisdraw: ") +
                  (r.failed ? r.error : "result")];
        hostile += seen.misbehaved;
        emu::releaseTestArrays();
    }
    for (int t = 0; t < 2; ++t) clearAndCheck(run, t, calls);
    if (emu::hostArrayCount() != 0) report(run, calls, "arrays left after clearing both", "");

    printf("fuzz: seed %llu, %llu dyewalk and %llu poisdraw calls, %llu met a misbehaving host\n",
           run.seed, made[kDyewalk], made[kPoisdraw], hostile);
    for (const auto &e : endings) printf("  %7llu  %s\n", e.second, e.first.c_str());
    printf("fuzz: %llu passed, %llu failed\n", made[0] + made[1] - run.failures, run.failures);
    return run.failures == 0 ? 0 : 1;
}
