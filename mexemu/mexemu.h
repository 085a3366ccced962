// The host emulation: a strict stand-in for the MEX host that the tests use.
// It loads a built deliverable the way the host does, calls its mexFunction,
// runs scripted rand/randn, logs every host operation and accounts for every
// array. The host operations themselves are exported with C linkage under
// the host's names (declared in mexhost.h).
#ifndef MEXEMU_MEXEMU_H
#define MEXEMU_MEXEMU_H

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "mexhost.h"

#if defined(_WIN32)
#define MEXEMU_API __declspec(dllexport)
#else
#define MEXEMU_API __attribute__((visibility("default")))
#endif

namespace emu {

// A loaded deliverable.
struct Module {
    std::string path;
    void *handle = nullptr;
    void (*entry)(int, mxArray *[], int, const mxArray *[]) = nullptr;
    void (*atExit)() = nullptr;
    int id = 0;
};

// The floating-point state in which a host generator ran.
struct FpuSnapshot {
    uint16_t x87Control, x87Status, x87Tags;
    uint32_t mxcsr;
};

struct GeneratorCall {
    std::string name;       // "rand" or "randn"
    std::vector<double> size;  // the requested dimensions
    std::string className;  // "single", "double", ...
    FpuSnapshot fpu;
};

// What one call (or one clear) did.
struct CallResult {
    bool failed = false;
    std::string error;                 // the mexErrMsgTxt message when failed
    std::string errorId;               // its identifier (mexErrMsgIdAndTxt)
    std::string printed;               // everything mexPrintf printed
    std::vector<mxArray *> outputs;    // the output slots; owned by the test
    std::vector<std::string> ops;      // host operations called, in order
    std::vector<const mxArray *> destroyed;  // arrays mxDestroyArray freed, in order
    std::vector<GeneratorCall> generatorCalls;
    std::vector<std::string> problems; // leaks, bad destroys, modified inputs
};

MEXEMU_API Module load(const std::string &path);
// Runs the exit callback, reports persistent arrays it left, unloads.
MEXEMU_API CallResult clear(Module &m);
MEXEMU_API CallResult call(Module &m, int nlhs, const std::vector<mxArray *> &inputs);
// Runs the exit callback and reports as clear does, but the deliverable
// stays loaded with its static state, as when the loader keeps a library
// mapped after the host has cleared it.
MEXEMU_API CallResult release(Module &m);

// The host fails, as when it runs out of memory: the n-th call (n >= 1) of
// the host operation `op` from now on ends the running call with `message`
// instead of doing its work. One failure is armed at a time; n = 0 disarms.
MEXEMU_API void failOperation(const std::string &op, int n, const std::string &message);

// Arrays made by the test; freed by releaseTestArrays() with the outputs.
MEXEMU_API mxArray *makeArray(mxClassID cls, const std::vector<size_t> &dims, bool complex = false);
MEXEMU_API mxArray *makeDouble(double v);
MEXEMU_API mxArray *makeSingle(float v);
MEXEMU_API mxArray *makeSingles(const std::vector<float> &values, const std::vector<size_t> &dims);
MEXEMU_API mxArray *makeString(const std::string &text);
// Cells and scalar structs, filled with arrays the test made; the test's
// arrays are freed one by one, so a container never frees its elements.
MEXEMU_API mxArray *makeCell(const std::vector<size_t> &dims);
MEXEMU_API void setCell(mxArray *cell, size_t i, mxArray *value);
MEXEMU_API mxArray *makeStruct(const std::vector<std::string> &fields);
MEXEMU_API void setField(mxArray *s, const std::string &field, mxArray *value);
// Marks an array sparse, as the host would report it (its data stays full).
MEXEMU_API void markSparse(mxArray *a);
MEXEMU_API void releaseTestArrays();

// Bytes per element of a class; 0 for classes that hold no element data here.
MEXEMU_API size_t elementSize(mxClassID cls);
MEXEMU_API std::vector<size_t> dimensions(const mxArray *a);
MEXEMU_API mxClassID classOf(const mxArray *a);
MEXEMU_API std::vector<float> singles(const mxArray *a);

// Generators. Each has its own seeded stream; scripted values come first,
// in element order of the blocks the generator fills.
MEXEMU_API void seed(const std::string &generator, uint32_t s);
MEXEMU_API void script(const std::string &generator, const std::vector<float> &values);
MEXEMU_API void clearScripts();
// Replaces the generators while set: it gets the name and the arguments of
// the mexCallMATLAB call and returns the array to deliver (made with
// makeHostArray), or calls raise() to fail as a host function would.
using GeneratorHook = std::function<mxArray *(const std::string &name, int nrhs, mxArray *prhs[])>;
MEXEMU_API void setGeneratorHook(GeneratorHook hook);
// Inside a hook: what the host's own generator answers (scripts included),
// for hooks that misbehave only now and then.
MEXEMU_API mxArray *hostGenerator(const std::string &name, int nrhs, mxArray *prhs[]);
MEXEMU_API mxArray *makeHostArray(mxClassID cls, const std::vector<size_t> &dims, bool complex = false);
// A plain string: the jump out of the hook skips every destructor.
[[noreturn]] MEXEMU_API void raise(const char *message);

// Arrays the host holds right now that are not the test's own.
MEXEMU_API size_t hostArrayCount();

}  // namespace emu

#endif
