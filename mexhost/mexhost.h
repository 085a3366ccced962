// The host operations that the deliverables call, under the host's names.
// This is the only header through which the deliverables reach the host.
//
// Flavours, chosen by the build:
//   MEXHOST_OCTAVE  GNU Octave: its installed mex.h, with the *_730 names
//                   that Octave lacks mapped onto Octave's own API below.
//   (default)       our own declarations of the host ABI, used by the host
//                   emulation and by the 32-bit Windows build, which imports
//                   these names from libmx.dll and libmex.dll.
#ifndef MEXHOST_MEXHOST_H
#define MEXHOST_MEXHOST_H

#if defined(MEXHOST_OCTAVE)

#include <mex.h>

inline mxArray *mxCreateDoubleMatrix_730(mwSize m, mwSize n, mxComplexity c) {
    return mxCreateDoubleMatrix(m, n, c);
}
inline mwSize mxGetNumberOfDimensions_730(const mxArray *a) {
    return mxGetNumberOfDimensions(a);
}
inline const mwSize *mxGetDimensions_730(const mxArray *a) {
    return mxGetDimensions(a);
}
inline mxArray *mxCreateNumericArray_730(mwSize ndim, const mwSize *dims, mxClassID cls,
                                         mxComplexity c) {
    return mxCreateNumericArray(ndim, dims, cls, c);
}
inline mxArray *mxGetCell_730(const mxArray *a, mwIndex i) { return mxGetCell(a, i); }
inline mxArray *mxGetFieldByNumber_730(const mxArray *a, mwIndex i, int field) {
    return mxGetFieldByNumber(a, i, field);
}
inline mxArray *mxCreateCellMatrix_730(mwSize m, mwSize n) { return mxCreateCellMatrix(m, n); }
inline void mxSetCell_730(mxArray *a, mwIndex i, mxArray *value) { mxSetCell(a, i, value); }
inline mxArray *mxCreateStructMatrix_730(mwSize m, mwSize n, int nfields, const char **names) {
    return mxCreateStructMatrix(m, n, nfields, names);
}
inline void mxSetFieldByNumber_730(mxArray *a, mwIndex i, int field, mxArray *value) {
    mxSetFieldByNumber(a, i, field, value);
}
inline mxArray *mxCreateLogicalArray_730(mwSize ndim, const mwSize *dims) {
    return mxCreateLogicalArray(ndim, dims);
}

// Octave's mxGetScalar raises its own error for cells, structs and empty
// arrays, where the deliverables rely on getting a value and testing the
// class themselves; answer 0 there, as other hosts do.
inline double mexhostGetScalar(const mxArray *a) {
    const bool hasValue = (mxIsNumeric(a) || mxIsLogical(a) || mxIsChar(a)) &&
                          mxGetNumberOfElements(a) > 0;
    return hasValue ? mxGetScalar(a) : 0.0;
}
#define mxGetScalar mexhostGetScalar

#else

#include <stddef.h>

#if defined(MEXHOST_BUILDING_HOST)
#if defined(_WIN32)
#define MEXHOST_API __declspec(dllexport)
#else
#define MEXHOST_API __attribute__((visibility("default")))
#endif
#else
#define MEXHOST_API
#endif

extern "C" {

typedef struct mxArray_tag mxArray;
typedef size_t mwSize;
typedef size_t mwIndex;

typedef enum {
    mxUNKNOWN_CLASS = 0,
    mxCELL_CLASS,
    mxSTRUCT_CLASS,
    mxLOGICAL_CLASS,
    mxCHAR_CLASS,
    mxVOID_CLASS,
    mxDOUBLE_CLASS,
    mxSINGLE_CLASS,
    mxINT8_CLASS,
    mxUINT8_CLASS,
    mxINT16_CLASS,
    mxUINT16_CLASS,
    mxINT32_CLASS,
    mxUINT32_CLASS,
    mxINT64_CLASS,
    mxUINT64_CLASS,
    mxFUNCTION_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

// libmex
[[noreturn]] MEXHOST_API void mexErrMsgTxt(const char *message);
[[noreturn]] MEXHOST_API void mexErrMsgIdAndTxt(const char *id, const char *format, ...);
MEXHOST_API int mexPrintf(const char *format, ...);
MEXHOST_API int mexCallMATLAB(int nlhs, mxArray *plhs[], int nrhs, mxArray *prhs[],
                              const char *name);
MEXHOST_API void mexMakeArrayPersistent(mxArray *a);
MEXHOST_API int mexAtExit(void (*callback)(void));

// libmx: classes and kinds
MEXHOST_API bool mxIsDouble(const mxArray *a);
MEXHOST_API bool mxIsSingle(const mxArray *a);
MEXHOST_API bool mxIsNumeric(const mxArray *a);
MEXHOST_API bool mxIsLogical(const mxArray *a);
MEXHOST_API bool mxIsChar(const mxArray *a);
MEXHOST_API bool mxIsCell(const mxArray *a);
MEXHOST_API bool mxIsStruct(const mxArray *a);
MEXHOST_API bool mxIsComplex(const mxArray *a);
MEXHOST_API bool mxIsSparse(const mxArray *a);
MEXHOST_API mxClassID mxGetClassID(const mxArray *a);
// libmx: sizes and data
MEXHOST_API double mxGetScalar(const mxArray *a);
MEXHOST_API size_t mxGetNumberOfElements(const mxArray *a);
MEXHOST_API size_t mxGetM(const mxArray *a);
MEXHOST_API size_t mxGetN(const mxArray *a);
MEXHOST_API mwSize mxGetNumberOfDimensions_730(const mxArray *a);
MEXHOST_API const mwSize *mxGetDimensions_730(const mxArray *a);
MEXHOST_API mxArray *mxCreateNumericArray_730(mwSize ndim, const mwSize *dims, mxClassID cls,
                                              mxComplexity complexity);
MEXHOST_API mxArray *mxCreateDoubleMatrix_730(mwSize m, mwSize n, mxComplexity complexity);
MEXHOST_API mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexity);
MEXHOST_API mxArray *mxCreateString(const char *text);
MEXHOST_API mxArray *mxCreateLogicalArray_730(mwSize ndim, const mwSize *dims);
MEXHOST_API void *mxGetData(const mxArray *a);
MEXHOST_API void mxDestroyArray(mxArray *a);
// libmx: cells, structs and text. An array set into a cell or a struct
// belongs to it (mxDestroyArray of the container destroys it too); a
// string of mxArrayToString is the caller's, given back with mxFree.
MEXHOST_API mxArray *mxCreateCellMatrix_730(mwSize m, mwSize n);
MEXHOST_API mxArray *mxGetCell_730(const mxArray *a, mwIndex i);
MEXHOST_API void mxSetCell_730(mxArray *a, mwIndex i, mxArray *value);
MEXHOST_API mxArray *mxCreateStructMatrix_730(mwSize m, mwSize n, int nfields, const char **names);
MEXHOST_API int mxAddField(mxArray *a, const char *name);
MEXHOST_API int mxGetNumberOfFields(const mxArray *a);
MEXHOST_API const char *mxGetFieldNameByNumber(const mxArray *a, int field);
MEXHOST_API mxArray *mxGetFieldByNumber_730(const mxArray *a, mwIndex i, int field);
MEXHOST_API void mxSetFieldByNumber_730(mxArray *a, mwIndex i, int field, mxArray *value);
MEXHOST_API char *mxArrayToString(const mxArray *a);
MEXHOST_API void mxFree(void *p);

}  // extern "C"

#endif

static_assert(mxSINGLE_CLASS == 7, "the host's class identifier of single is 7");

#endif
