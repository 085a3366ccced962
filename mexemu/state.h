// Internal state of the host emulation, shared by its source files.
#ifndef MEXEMU_STATE_H
#define MEXEMU_STATE_H

#include <stdint.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "mexemu.h"

struct mxArray_tag {
    mxClassID cls = mxUNKNOWN_CLASS;
    bool complex = false;
    std::vector<mwSize> dims;
    std::vector<unsigned char> real, imag;  // element bytes, column-major
    bool sparse = false;                    // only marked: no sparse storage
    // A cell's elements, or a struct's values element by element, each
    // element's fields in the order of fields; null where unset.
    std::vector<mxArray_tag *> elements;
    std::vector<std::string> fields;
    // The cell or struct of the deliverable's that holds this array: it
    // goes where its container goes.
    mxArray_tag *container = nullptr;
    bool persistent = false;
    bool destroyed = false;
    int owner = 0;  // module id of the call that created it; 0 for the test
    uint64_t serial = 0;
};

namespace emu {

struct HostState {
    std::set<mxArray *> live;           // every array not yet destroyed
    // Destroyed headers, kept so that their addresses are not reused while
    // a deliverable might still hold one: the most recent kQuarantine of
    // them, oldest first in deadOrder, so that long runs stay bounded.
    std::set<mxArray *> dead;
    std::deque<mxArray *> deadOrder;
    uint64_t nextSerial = 1;
    Module *current = nullptr;          // module whose call or clear is running
    CallResult *result = nullptr;       // where that call reports
    bool inCall = false;
    std::vector<mxArray *> createdInCall;  // in order of creation
    std::set<void *> strings;              // of mxArrayToString, not yet freed
    std::vector<void *> stringsInCall;     // made by the running call
};

constexpr size_t kQuarantine = size_t(1) << 18;

HostState &host();
void note(const char *op);
void problem(const std::string &what);
mxArray *newArray(mxClassID cls, const std::vector<size_t> &dims, bool complex, int owner);
void freeArray(mxArray *a);
// freeArray of a and of every array its cells or fields hold.
void freeTree(mxArray *a);
// An output of a call: a and what it holds become the test's.
void handOver(mxArray *a);
size_t numberOfElements(const mxArray *a);
std::string describe(const mxArray *a);
std::string textOf(const mxArray *a);
double scalarOf(const mxArray *a);
// Runs the host function `name` as mexCallMATLAB does.
void runHostFunction(const char *name, int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[]);
// Ending the running call as mexErrMsgTxt does: longjmp back into call(),
// which runs no destructors on the way. Store a composed message with
// setCallError (which returns) and then call endCall().
void setCallError(const std::string &message, const std::string &id = std::string());
[[noreturn]] void endCall();
[[noreturn]] void endCall(const char *message);

}  // namespace emu

#endif
