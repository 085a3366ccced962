// Arrays of the host emulation and the libmx operations on them.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <sstream>

#include "state.h"

namespace emu {

size_t elementSize(mxClassID cls) {
    switch (cls) {
    case mxDOUBLE_CLASS: case mxINT64_CLASS: case mxUINT64_CLASS: return 8;
    case mxSINGLE_CLASS: case mxINT32_CLASS: case mxUINT32_CLASS: return 4;
    case mxINT16_CLASS: case mxUINT16_CLASS: case mxCHAR_CLASS: return 2;
    case mxINT8_CLASS: case mxUINT8_CLASS: case mxLOGICAL_CLASS: return 1;
    default: return 0;  // cells, structs and the rest carry no element data here
    }
}

size_t numberOfElements(const mxArray *a) {
    size_t n = 1;
    for (mwSize d : a->dims) n *= d;
    return n;
}

mxArray *newArray(mxClassID cls, const std::vector<size_t> &dims, bool complex, int owner) {
    mxArray *a = new mxArray;
    a->cls = cls;
    a->complex = complex;
    a->dims.assign(dims.begin(), dims.end());
    while (a->dims.size() < 2) a->dims.push_back(a->dims.empty() ? 0 : 1);
    const size_t bytes = numberOfElements(a) * elementSize(cls);
    a->real.assign(bytes, 0);
    if (complex) a->imag.assign(bytes, 0);
    a->owner = owner;
    a->serial = host().nextSerial++;
    host().live.insert(a);
    if (host().inCall) host().createdInCall.push_back(a);
    return a;
}

void freeArray(mxArray *a) {
    HostState &h = host();
    h.live.erase(a);
    h.dead.insert(a);
    h.deadOrder.push_back(a);
    a->destroyed = true;
    std::vector<unsigned char>().swap(a->real);
    std::vector<unsigned char>().swap(a->imag);
    if (h.deadOrder.size() > kQuarantine) {
        mxArray *oldest = h.deadOrder.front();
        h.deadOrder.pop_front();
        h.dead.erase(oldest);
        delete oldest;
    }
}

void freeTree(mxArray *a) {
    if (a == nullptr || host().live.count(a) == 0) return;
    const std::vector<mxArray *> held = a->elements;
    freeArray(a);
    for (mxArray *e : held)
        if (e != nullptr && e->container == a) freeTree(e);
}

void handOver(mxArray *a) {
    a->owner = 0;
    for (mxArray *e : a->elements)
        if (e != nullptr && e->container == a) handOver(e);
}

std::string describe(const mxArray *a) {
    std::ostringstream s;
    s << "array #" << a->serial << " (class " << a->cls << ", ";
    for (size_t i = 0; i < a->dims.size(); ++i) s << (i ? "x" : "") << a->dims[i];
    s << (a->persistent ? ", persistent)" : ")");
    return s.str();
}

static int creator() { return host().current ? host().current->id : 0; }

mxArray *makeArray(mxClassID cls, const std::vector<size_t> &dims, bool complex) {
    return newArray(cls, dims, complex, 0);
}

mxArray *makeDouble(double v) {
    mxArray *a = makeArray(mxDOUBLE_CLASS, {1, 1});
    memcpy(a->real.data(), &v, sizeof v);
    return a;
}

mxArray *makeSingle(float v) { return makeSingles({v}, {1, 1}); }

mxArray *makeSingles(const std::vector<float> &values, const std::vector<size_t> &dims) {
    mxArray *a = makeArray(mxSINGLE_CLASS, dims);
    const size_t n = numberOfElements(a) < values.size() ? numberOfElements(a) : values.size();
    if (n) memcpy(a->real.data(), values.data(), n * sizeof(float));
    return a;
}

static void fillString(mxArray *a, const std::string &text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const uint16_t c = static_cast<unsigned char>(text[i]);
        memcpy(a->real.data() + 2 * i, &c, 2);
    }
}

mxArray *makeString(const std::string &text) {
    mxArray *a = makeArray(mxCHAR_CLASS, {1, text.size()});
    fillString(a, text);
    return a;
}

mxArray *makeCell(const std::vector<size_t> &dims) {
    mxArray *a = makeArray(mxCELL_CLASS, dims);
    a->elements.assign(numberOfElements(a), nullptr);
    return a;
}

void setCell(mxArray *cell, size_t i, mxArray *value) {
    if (cell->cls != mxCELL_CLASS || i >= cell->elements.size()) {
        fprintf(stderr, "host emulation: setCell outside the cell\n");
        abort();
    }
    cell->elements[i] = value;
}

mxArray *makeStruct(const std::vector<std::string> &fields) {
    mxArray *a = makeArray(mxSTRUCT_CLASS, {1, 1});
    a->fields = fields;
    a->elements.assign(fields.size(), nullptr);
    return a;
}

void setField(mxArray *s, const std::string &field, mxArray *value) {
    const auto f = std::find(s->fields.begin(), s->fields.end(), field);
    if (s->cls != mxSTRUCT_CLASS || f == s->fields.end()) {
        fprintf(stderr, "host emulation: setField of a field the struct lacks\n");
        abort();
    }
    s->elements[f - s->fields.begin()] = value;
}

void markSparse(mxArray *a) { a->sparse = true; }

mxArray *makeHostArray(mxClassID cls, const std::vector<size_t> &dims, bool complex) {
    return newArray(cls, dims, complex, creator());
}

void releaseTestArrays() {
    std::vector<mxArray *> mine;
    for (mxArray *a : host().live)
        if (a->owner == 0) mine.push_back(a);
    for (mxArray *a : mine) freeArray(a);
}

size_t hostArrayCount() {
    size_t n = 0;
    for (mxArray *a : host().live) n += a->owner != 0;
    return n;
}

std::vector<size_t> dimensions(const mxArray *a) { return {a->dims.begin(), a->dims.end()}; }
mxClassID classOf(const mxArray *a) { return a->cls; }

std::vector<float> singles(const mxArray *a) {
    std::vector<float> v(a->cls == mxSINGLE_CLASS ? numberOfElements(a) : 0);
    if (!v.empty()) memcpy(v.data(), a->real.data(), v.size() * sizeof(float));
    return v;
}

// Element i of any numeric, logical or char array, as a double.
static double elementAsDouble(const mxArray *a, size_t i) {
    const unsigned char *p = a->real.data() + i * elementSize(a->cls);
    switch (a->cls) {
    case mxDOUBLE_CLASS: { double v; memcpy(&v, p, 8); return v; }
    case mxSINGLE_CLASS: { float v; memcpy(&v, p, 4); return v; }
    case mxINT8_CLASS: return *reinterpret_cast<const int8_t *>(p);
    case mxUINT8_CLASS: case mxLOGICAL_CLASS: return *p;
    case mxINT16_CLASS: { int16_t v; memcpy(&v, p, 2); return v; }
    case mxUINT16_CLASS: case mxCHAR_CLASS: { uint16_t v; memcpy(&v, p, 2); return v; }
    case mxINT32_CLASS: { int32_t v; memcpy(&v, p, 4); return v; }
    case mxUINT32_CLASS: { uint32_t v; memcpy(&v, p, 4); return v; }
    case mxINT64_CLASS: { int64_t v; memcpy(&v, p, 8); return static_cast<double>(v); }
    case mxUINT64_CLASS: { uint64_t v; memcpy(&v, p, 8); return static_cast<double>(v); }
    default: return 0.0;
    }
}

std::string textOf(const mxArray *a) {
    std::string s;
    if (a->cls != mxCHAR_CLASS) return s;
    for (size_t i = 0; i < numberOfElements(a); ++i)
        s += static_cast<char>(elementAsDouble(a, i));
    return s;
}

double scalarOf(const mxArray *a) { return numberOfElements(a) ? elementAsDouble(a, 0) : 0.0; }

// A handle the deliverable passes in must be an array the host knows.
static const mxArray *checked(const mxArray *a, const char *op) {
    if (a == nullptr || host().live.count(const_cast<mxArray *>(a)) == 0) {
        problem(std::string(op) + " on an array that does not exist");
        setCallError(std::string(op) + ": invalid array");
        endCall();
    }
    return a;
}

}  // namespace emu

using namespace emu;

extern "C" {

bool mxIsDouble(const mxArray *a) { note("mxIsDouble"); return checked(a, "mxIsDouble")->cls == mxDOUBLE_CLASS; }
bool mxIsSingle(const mxArray *a) { note("mxIsSingle"); return checked(a, "mxIsSingle")->cls == mxSINGLE_CLASS; }
bool mxIsComplex(const mxArray *a) { note("mxIsComplex"); return checked(a, "mxIsComplex")->complex; }
bool mxIsSparse(const mxArray *a) { note("mxIsSparse"); return checked(a, "mxIsSparse")->sparse; }
bool mxIsLogical(const mxArray *a) { note("mxIsLogical"); return checked(a, "mxIsLogical")->cls == mxLOGICAL_CLASS; }
bool mxIsChar(const mxArray *a) { note("mxIsChar"); return checked(a, "mxIsChar")->cls == mxCHAR_CLASS; }
bool mxIsCell(const mxArray *a) { note("mxIsCell"); return checked(a, "mxIsCell")->cls == mxCELL_CLASS; }
bool mxIsStruct(const mxArray *a) { note("mxIsStruct"); return checked(a, "mxIsStruct")->cls == mxSTRUCT_CLASS; }
mxClassID mxGetClassID(const mxArray *a) { note("mxGetClassID"); return checked(a, "mxGetClassID")->cls; }

bool mxIsNumeric(const mxArray *a) {
    note("mxIsNumeric");
    const mxClassID c = checked(a, "mxIsNumeric")->cls;
    return c >= mxDOUBLE_CLASS && c <= mxUINT64_CLASS;
}

size_t mxGetM(const mxArray *a) {
    note("mxGetM");
    return checked(a, "mxGetM")->dims[0];
}

size_t mxGetN(const mxArray *a) {
    note("mxGetN");
    const mxArray *c = checked(a, "mxGetN");
    size_t n = 1;
    for (size_t i = 1; i < c->dims.size(); ++i) n *= c->dims[i];
    return n;
}

double mxGetScalar(const mxArray *a) {
    note("mxGetScalar");
    return scalarOf(checked(a, "mxGetScalar"));
}

size_t mxGetNumberOfElements(const mxArray *a) {
    note("mxGetNumberOfElements");
    return numberOfElements(checked(a, "mxGetNumberOfElements"));
}

mwSize mxGetNumberOfDimensions_730(const mxArray *a) {
    note("mxGetNumberOfDimensions_730");
    return checked(a, "mxGetNumberOfDimensions_730")->dims.size();
}

const mwSize *mxGetDimensions_730(const mxArray *a) {
    note("mxGetDimensions_730");
    return checked(a, "mxGetDimensions_730")->dims.data();
}

mxArray *mxCreateNumericArray_730(mwSize ndim, const mwSize *dims, mxClassID cls, mxComplexity c) {
    note("mxCreateNumericArray_730");
    return newArray(cls, std::vector<size_t>(dims, dims + ndim), c == mxCOMPLEX, creator());
}

static mxArray *createDoubleMatrix(mwSize m, mwSize n, mxComplexity c) {
    return newArray(mxDOUBLE_CLASS, {m, n}, c == mxCOMPLEX, creator());
}

mxArray *mxCreateDoubleMatrix_730(mwSize m, mwSize n, mxComplexity c) {
    note("mxCreateDoubleMatrix_730");
    return createDoubleMatrix(m, n, c);
}

mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity c) {
    note("mxCreateDoubleMatrix");
    return createDoubleMatrix(m, n, c);
}

mxArray *mxCreateString(const char *text) {
    note("mxCreateString");
    const std::string t(text);
    mxArray *a = newArray(mxCHAR_CLASS, {1, t.size()}, false, creator());
    fillString(a, t);
    return a;
}

void *mxGetData(const mxArray *a) {
    note("mxGetData");
    mxArray *m = const_cast<mxArray *>(checked(a, "mxGetData"));
    return m->real.empty() ? nullptr : m->real.data();
}

mxArray *mxCreateLogicalArray_730(mwSize ndim, const mwSize *dims) {
    note("mxCreateLogicalArray_730");
    return newArray(mxLOGICAL_CLASS, std::vector<size_t>(dims, dims + ndim), false, creator());
}

mxArray *mxCreateCellMatrix_730(mwSize m, mwSize n) {
    note("mxCreateCellMatrix_730");
    mxArray *a = newArray(mxCELL_CLASS, {m, n}, false, creator());
    a->elements.assign(numberOfElements(a), nullptr);
    return a;
}

mxArray *mxCreateStructMatrix_730(mwSize m, mwSize n, int nfields, const char **names) {
    note("mxCreateStructMatrix_730");
    mxArray *a = newArray(mxSTRUCT_CLASS, {m, n}, false, creator());
    for (int f = 0; f < nfields; ++f) a->fields.push_back(names[f]);
    a->elements.assign(numberOfElements(a) * a->fields.size(), nullptr);
    return a;
}

// Puts value in slot i of container c (a cell's element or a struct's
// field of an element). What the slot held before is the deliverable's
// again, to destroy or to leak, as in the host.
static void holdIn(mxArray *c, size_t i, mxArray *value, const char *op) {
    if (value != nullptr) {
        checked(value, op);
        if (value->owner == 0) problem(std::string(op) + " of an array the call did not make");
        if (value->container != nullptr) problem(std::string(op) + " of an array held elsewhere already");
        value->container = c;
    }
    mxArray *old = c->elements[i];
    if (old != nullptr && old != value && old->container == c) old->container = nullptr;
    c->elements[i] = value;
}

void mxSetCell_730(mxArray *a, mwIndex i, mxArray *value) {
    note("mxSetCell_730");
    mxArray *c = const_cast<mxArray *>(checked(a, "mxSetCell_730"));
    if (c->cls != mxCELL_CLASS || i >= c->elements.size()) {
        problem("mxSetCell_730 outside a cell");
        return;
    }
    holdIn(c, i, value, "mxSetCell_730");
}

int mxAddField(mxArray *a, const char *name) {
    note("mxAddField");
    mxArray *s = const_cast<mxArray *>(checked(a, "mxAddField"));
    if (s->cls != mxSTRUCT_CLASS || name == nullptr ||
        std::find(s->fields.begin(), s->fields.end(), name) != s->fields.end())
        return -1;
    const size_t nf = s->fields.size();
    std::vector<mxArray *> elements;
    for (size_t i = 0; i < numberOfElements(s); ++i) {
        elements.insert(elements.end(), s->elements.begin() + i * nf, s->elements.begin() + (i + 1) * nf);
        elements.push_back(nullptr);
    }
    s->elements.swap(elements);
    s->fields.push_back(name);
    return static_cast<int>(nf);
}

void mxSetFieldByNumber_730(mxArray *a, mwIndex i, int field, mxArray *value) {
    note("mxSetFieldByNumber_730");
    mxArray *s = const_cast<mxArray *>(checked(a, "mxSetFieldByNumber_730"));
    const size_t nf = s->fields.size();
    if (s->cls != mxSTRUCT_CLASS || field < 0 || static_cast<size_t>(field) >= nf || i >= numberOfElements(s)) {
        problem("mxSetFieldByNumber_730 outside a struct");
        return;
    }
    holdIn(s, i * nf + field, value, "mxSetFieldByNumber_730");
}

mxArray *mxGetCell_730(const mxArray *a, mwIndex i) {
    note("mxGetCell_730");
    const mxArray *c = checked(a, "mxGetCell_730");
    return c->cls == mxCELL_CLASS && i < c->elements.size() ? c->elements[i] : nullptr;
}

int mxGetNumberOfFields(const mxArray *a) {
    note("mxGetNumberOfFields");
    const mxArray *s = checked(a, "mxGetNumberOfFields");
    return s->cls == mxSTRUCT_CLASS ? static_cast<int>(s->fields.size()) : 0;
}

const char *mxGetFieldNameByNumber(const mxArray *a, int field) {
    note("mxGetFieldNameByNumber");
    const mxArray *s = checked(a, "mxGetFieldNameByNumber");
    const bool has = s->cls == mxSTRUCT_CLASS && field >= 0 && static_cast<size_t>(field) < s->fields.size();
    return has ? s->fields[field].c_str() : nullptr;
}

mxArray *mxGetFieldByNumber_730(const mxArray *a, mwIndex i, int field) {
    note("mxGetFieldByNumber_730");
    const mxArray *s = checked(a, "mxGetFieldByNumber_730");
    const size_t nf = s->fields.size();
    const bool has = s->cls == mxSTRUCT_CLASS && field >= 0 && static_cast<size_t>(field) < nf &&
                     i < numberOfElements(s);
    return has ? s->elements[i * nf + field] : nullptr;
}

// A copy of a char array's text in memory the caller owns until mxFree;
// null for any other class.
char *mxArrayToString(const mxArray *a) {
    note("mxArrayToString");
    const mxArray *c = checked(a, "mxArrayToString");
    if (c->cls != mxCHAR_CLASS) return nullptr;
    const std::string text = textOf(c);
    char *p = static_cast<char *>(malloc(text.size() + 1));
    if (p == nullptr) return nullptr;
    memcpy(p, text.c_str(), text.size() + 1);
    host().strings.insert(p);
    if (host().inCall) host().stringsInCall.push_back(p);
    return p;
}

void mxFree(void *p) {
    note("mxFree");
    if (p == nullptr) return;
    if (host().strings.erase(p) == 0) {
        problem("mxFree of memory the host did not hand out");
        return;
    }
    free(p);
}

void mxDestroyArray(mxArray *a) {
    note("mxDestroyArray");
    if (a == nullptr) return;
    if (host().live.count(a) == 0) {
        problem(host().dead.count(a) ? "destroyed an array twice" : "destroyed an unknown array");
        return;
    }
    if (a->owner == 0) {
        problem("destroyed an input of the call");
        return;
    }
    if (a->container != nullptr) {
        problem("destroyed an array that a cell or a struct holds");
        return;
    }
    if (host().result) host().result->destroyed.push_back(a);
    freeTree(a);
}

}  // extern "C"
