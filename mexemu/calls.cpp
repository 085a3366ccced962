// Calls into a deliverable, the libmex operations, and the host's generators.
#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <deque>
#include <random>

#include "fpu.h"
#include "loader.h"
#include "state.h"

namespace emu {

// Never destroyed: the host outlives every test, and the headers it keeps
// stay reachable to the end, so a leak checker at exit sees them as held.
HostState &host() {
    static HostState &h = *new HostState;
    return h;
}

// Where mexErrMsgTxt ends the running call. A jump, not an exception: the
// deliverable must not rely on any cleanup on that path.
static jmp_buf *callExit = nullptr;

// The failure armed by failOperation.
static std::string failingOp, failingMessage;
static int failingCountdown = 0;

void failOperation(const std::string &op, int n, const std::string &message) {
    failingOp = op;
    failingMessage = message;
    failingCountdown = n;
}

// Every host operation starts here, before it does anything: an armed
// failure ends the call at that point.
void note(const char *op) {
    if (host().result) host().result->ops.push_back(op);
    if (failingCountdown > 0 && host().inCall && failingOp == op && --failingCountdown == 0) {
        setCallError(failingMessage);
        endCall();
    }
}

void problem(const std::string &what) {
    if (host().result)
        host().result->problems.push_back(what);
    else
        fprintf(stderr, "host emulation: %s\n", what.c_str());
}

// longjmp runs no destructors, so no object that owns memory may be alive
// in the emulation's own frames when it jumps: the message is stored by a
// function that returns (its temporaries die there), and only then does
// endCall jump, with plain data on the stack.
void setCallError(const std::string &message, const std::string &id) {
    if (!host().inCall || callExit == nullptr) {
        fprintf(stderr, "host emulation: error outside a call: %s\n", message.c_str());
        abort();
    }
    host().result->failed = true;
    host().result->error = message;
    host().result->errorId = id;
}

void endCall() { longjmp(*callExit, 1); }

void endCall(const char *message) {
    setCallError(message);
    endCall();
}

void raise(const char *message) { endCall(message); }

// ---- generators -----------------------------------------------------------

namespace {

struct Stream {
    std::mt19937 engine;
    std::deque<float> scripted;
    bool hasSpare = false;
    double spare = 0.0;
};

Stream &stream(const std::string &name) {
    static Stream uniform = [] { Stream s; s.engine.seed(5489u); return s; }();
    static Stream normal = [] { Stream s; s.engine.seed(1234u); return s; }();
    if (name == "rand") return uniform;
    if (name == "randn") return normal;
    fprintf(stderr, "host emulation: no generator named %s\n", name.c_str());
    abort();
}

// Uniform on the open interval (0, 1), exact in single precision.
float nextRand(Stream &s) {
    uint32_t k;
    do k = s.engine() >> 8; while (k == 0);
    return static_cast<float>(k) * 0x1p-24f;
}

// Standard normal by Box-Muller.
float nextRandn(Stream &s) {
    if (s.hasSpare) {
        s.hasSpare = false;
        return static_cast<float>(s.spare);
    }
    const double u1 = (s.engine() + 1.0) / 4294967297.0;
    const double u2 = s.engine() / 4294967296.0;
    const double r = std::sqrt(-2.0 * std::log(u1));
    const double a = 6.283185307179586 * u2;
    s.spare = r * std::sin(a);
    s.hasSpare = true;
    return static_cast<float>(r * std::cos(a));
}

GeneratorHook &hook() {
    static GeneratorHook h;
    return h;
}

FpuSnapshot readFpu() { return FpuSnapshot{x87ControlWord(), x87StatusWord(), x87TagWord(), mxcsr()}; }

// rand/randn(sizeVector, className) as the host answers them: negative or
// undefined sizes give empty dimensions.
mxArray *generate(const char *name, int nrhs, mxArray *prhs[], GeneratorCall &rec) {
    rec.className = nrhs >= 2 ? textOf(prhs[1]) : "double";
    if (rec.className != "single" && rec.className != "double") {
        setCallError(std::string(name) + ": invalid class name '" + rec.className + "'");
        endCall();
    }
    std::vector<size_t> dims;
    if (nrhs >= 1 && prhs[0]->cls == mxDOUBLE_CLASS) {
        const double *v = reinterpret_cast<const double *>(prhs[0]->real.data());
        for (size_t i = 0; i < numberOfElements(prhs[0]); ++i) {
            rec.size.push_back(v[i]);
            dims.push_back(v[i] > 0 ? static_cast<size_t>(v[i]) : 0);
        }
    }
    if (dims.size() == 1) dims.push_back(dims[0]);
    const bool single = rec.className == "single";
    mxArray *out = newArray(single ? mxSINGLE_CLASS : mxDOUBLE_CLASS, dims, false,
                            host().current->id);
    Stream &s = stream(name);
    const bool uniform = strcmp(name, "rand") == 0;
    const size_t n = numberOfElements(out);
    for (size_t i = 0; i < n; ++i) {
        float v;
        if (!s.scripted.empty()) {
            v = s.scripted.front();
            s.scripted.pop_front();
        } else {
            v = uniform ? nextRand(s) : nextRandn(s);
        }
        if (single)
            memcpy(out->real.data() + 4 * i, &v, 4);
        else {
            const double d = v;
            memcpy(out->real.data() + 8 * i, &d, 8);
        }
    }
    return out;
}

}  // namespace

void seed(const std::string &generator, uint32_t s) {
    Stream &st = stream(generator);
    st.engine.seed(s);
    st.hasSpare = false;
}

void script(const std::string &generator, const std::vector<float> &values) {
    Stream &st = stream(generator);
    st.scripted.insert(st.scripted.end(), values.begin(), values.end());
}

void clearScripts() {
    stream("rand").scripted.clear();
    stream("randn").scripted.clear();
}

void setGeneratorHook(GeneratorHook h) { hook() = std::move(h); }

mxArray *hostGenerator(const std::string &name, int nrhs, mxArray *prhs[]) {
    if (!host().inCall || host().result->generatorCalls.empty()) {
        fprintf(stderr, "host emulation: hostGenerator outside a generator hook\n");
        abort();
    }
    return generate(name.c_str(), nrhs, prhs, host().result->generatorCalls.back());
}

// The record of the generator call lives in the call's result from the
// start: a hook that raises jumps out of here, past any local.
void runHostFunction(const char *name, int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[]) {
    if (strcmp(name, "rand") != 0 && strcmp(name, "randn") != 0) {
        setCallError(std::string("Undefined function '") + name + "'.");
        endCall();
    }
    std::vector<GeneratorCall> &calls = host().result->generatorCalls;
    calls.emplace_back();
    calls.back().name = name;
    calls.back().fpu = readFpu();
    // The hook gets the name as the record holds it: no temporary string.
    mxArray *const out =
        hook() ? hook()(calls.back().name, nrhs, prhs) : generate(name, nrhs, prhs, calls.back());
    if (nlhs >= 1) plhs[0] = out;
}

// ---- loading and calling --------------------------------------------------

// VELQUOR_MEX_DIR, when set, names another folder to load the deliverables
// from, file names unchanged: the mutation run tests its mutants that way.
static std::string deliverablePath(const std::string &path) {
    const char *dir = getenv("VELQUOR_MEX_DIR");
    if (dir == nullptr || *dir == '\0') return path;
    const size_t slash = path.find_last_of("/\\");
    return std::string(dir) + "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
}

Module load(const std::string &path) {
    static int nextId = 1;
    Module m;
    m.path = deliverablePath(path);
    std::string why;
    m.handle = openLibrary(m.path, &why);
    if (m.handle == nullptr) {
        fprintf(stderr, "host emulation: cannot load %s: %s\n", m.path.c_str(), why.c_str());
        abort();
    }
    m.entry = reinterpret_cast<void (*)(int, mxArray *[], int, const mxArray *[])>(
        findEntryPoint(m.handle));
    if (m.entry == nullptr) {
        fprintf(stderr, "host emulation: %s has no entry point\n", m.path.c_str());
        abort();
    }
    m.id = nextId++;
    return m;
}

static std::vector<std::vector<unsigned char>> snapshot(const std::vector<mxArray *> &inputs) {
    std::vector<std::vector<unsigned char>> s;
    for (mxArray *a : inputs) {
        std::vector<unsigned char> bytes = a->real;
        bytes.insert(bytes.end(), a->imag.begin(), a->imag.end());
        s.push_back(bytes);
    }
    return s;
}

// Runs f() as one host call: mexErrMsgTxt jumps back here. Nothing lives in
// this frame across the jump.
template <typename F>
static void guarded(F f) {
    jmp_buf exit;
    jmp_buf *const outer = callExit;
    callExit = &exit;
    if (setjmp(exit) == 0) f();
    callExit = outer;
}

// Runs f() as the host's work for module m (a call, or the exit callback at
// clear), reporting into r.
template <typename F>
static void runFor(Module &m, CallResult &r, F f) {
    HostState &h = host();
    h.current = &m;
    h.result = &r;
    h.inCall = true;
    h.createdInCall.clear();
    h.stringsInCall.clear();
    guarded(f);
    h.inCall = false;
}

CallResult call(Module &m, int nlhs, const std::vector<mxArray *> &inputs) {
    CallResult r;
    HostState &h = host();
    std::vector<mxArray *> plhs(nlhs > 1 ? nlhs : 1, nullptr);
    std::vector<const mxArray *> prhs(inputs.begin(), inputs.end());
    const auto before = snapshot(inputs);
    runFor(m, r, [&] { m.entry(nlhs, plhs.data(), static_cast<int>(prhs.size()), prhs.data()); });

    // Arrays this call created: outputs go to the test, persistent ones stay
    // with the deliverable, the rest are leaks (discarded silently when the
    // call failed, as the host does).
    // An array in a cell or a struct goes with its container.
    for (mxArray *a : h.createdInCall) {
        if (h.live.count(a) == 0 || a->persistent || a->container != nullptr) continue;
        bool isOutput = false;
        for (mxArray *o : plhs) isOutput = isOutput || o == a;
        if (r.failed) {
            freeTree(a);
        } else if (isOutput) {
            handOver(a);
        } else {
            problem("leaked " + describe(a));
            freeTree(a);
        }
    }
    if (!r.failed) {
        for (mxArray *o : plhs) {
            if (o != nullptr && (h.live.count(o) == 0 || o->owner != 0)) {
                problem("an output slot holds an array the call did not hand over");
                o = nullptr;
            }
            r.outputs.push_back(o);
        }
    }
    // Strings of mxArrayToString are the deliverable's to give back.
    for (void *p : h.stringsInCall) {
        if (h.strings.erase(p) == 0) continue;
        if (!r.failed) problem("left a string of mxArrayToString unfreed");
        free(p);
    }
    if (snapshot(inputs) != before) problem("the call modified an input");
    h.current = nullptr;
    h.result = nullptr;
    return r;
}

// The exit callback and the check that it left nothing of the module's.
static void runAtExit(Module &m, CallResult &r) {
    HostState &h = host();
    runFor(m, r, [&] {
        if (m.atExit) m.atExit();
    });
    std::vector<mxArray *> left;
    for (mxArray *a : h.live)
        if (a->owner == m.id) left.push_back(a);
    for (mxArray *a : left) {
        problem("left at clear: " + describe(a));
        freeArray(a);
    }
    m.atExit = nullptr;
}

CallResult release(Module &m) {
    CallResult r;
    runAtExit(m, r);
    host().current = nullptr;
    host().result = nullptr;
    return r;
}

CallResult clear(Module &m) {
    CallResult r;
    HostState &h = host();
    runAtExit(m, r);
    if (!closeLibrary(m.handle, m.path)) problem("the deliverable stayed loaded after clear");
    m.handle = nullptr;
    m.entry = nullptr;
    h.current = nullptr;
    h.result = nullptr;
    return r;
}

}  // namespace emu

using namespace emu;

extern "C" {

void mexErrMsgTxt(const char *message) {
    note("mexErrMsgTxt");
    endCall(message);
}

void mexErrMsgIdAndTxt(const char *id, const char *format, ...) {
    note("mexErrMsgIdAndTxt");
    char buf[4096];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    setCallError(buf, id);
    endCall();
}

int mexPrintf(const char *format, ...) {
    note("mexPrintf");
    char buf[4096];
    va_list ap;
    va_start(ap, format);
    const int n = vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (host().result) host().result->printed += buf;
    return n;
}

int mexCallMATLAB(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[], const char *name) {
    note("mexCallMATLAB");
    for (int i = 0; i < nrhs; ++i) {
        if (host().live.count(prhs[i]) == 0) {
            problem("mexCallMATLAB with an argument that does not exist");
            endCall("mexCallMATLAB: invalid argument");
        }
    }
    runHostFunction(name, nlhs, plhs, nrhs, prhs);
    return 0;
}

void mexMakeArrayPersistent(mxArray *a) {
    note("mexMakeArrayPersistent");
    if (a == nullptr || host().live.count(a) == 0) {
        problem("made an array persistent that does not exist");
        return;
    }
    a->persistent = true;
}

int mexAtExit(void (*callback)(void)) {
    note("mexAtExit");
    if (host().current) host().current->atExit = callback;
    return 0;
}

}  // extern "C"
