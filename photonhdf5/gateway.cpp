// photonhdf5: writes a tree of groups and datasets as a new HDF5 file.
//   photonhdf5 (file, tree, attributes)
// Every field of the struct TREE becomes, under its own name, a group (a
// scalar struct), a string (a character row), a boolean (logical) or a
// numeric dataset of the field's class; one element gives a scalar
// dataset, a vector a one-dimensional one, and a vector wrapped in a 1x1
// cell a one-dimensional one at any length (an array of one detector).
// ATTRIBUTES is a struct of strings, written as attributes of the root
// group. velquor_write_photon_hdf5 builds the tree of a Photon-HDF5 file.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <hdf5.h>

#include <new>
#include <string>

#include "mexentry.h"
#include "mexhost.h"

namespace {

// The first failure, reported once the file is closed.
std::string failure;

bool fail(const std::string &message) {
    if (failure.empty()) failure = message;
    return false;
}

hid_t nativeType(mxClassID cls) {
    switch (cls) {
        case mxDOUBLE_CLASS: return H5T_NATIVE_DOUBLE;
        case mxSINGLE_CLASS: return H5T_NATIVE_FLOAT;
        case mxINT8_CLASS: return H5T_NATIVE_INT8;
        case mxUINT8_CLASS: return H5T_NATIVE_UINT8;
        case mxINT16_CLASS: return H5T_NATIVE_INT16;
        case mxUINT16_CLASS: return H5T_NATIVE_UINT16;
        case mxINT32_CLASS: return H5T_NATIVE_INT32;
        case mxUINT32_CLASS: return H5T_NATIVE_UINT32;
        case mxINT64_CLASS: return H5T_NATIVE_INT64;
        case mxUINT64_CLASS: return H5T_NATIVE_UINT64;
        default: return -1;
    }
}

// Booleans as the enumeration FALSE = 0, TRUE = 1 over int8, the form that
// HDF5 readers (h5py among them) take for a boolean.
hid_t booleanType() {
    hid_t t = H5Tenum_create(H5T_NATIVE_INT8);
    int8_t v = 0;
    H5Tenum_insert(t, "FALSE", &v);
    v = 1;
    H5Tenum_insert(t, "TRUE", &v);
    return t;
}

// A null-terminated UTF-8 string type of the text's length.
hid_t stringType(const std::string &text) {
    hid_t t = H5Tcopy(H5T_C_S1);
    H5Tset_size(t, text.size() + 1);
    H5Tset_strpad(t, H5T_STR_NULLTERM);
    H5Tset_cset(t, H5T_CSET_UTF8);
    return t;
}

bool textOf(const mxArray *a, std::string *text) {
    if (!mxIsChar(a) || mxGetNumberOfDimensions_730(a) != 2 ||
        (mxGetNumberOfElements(a) > 0 && mxGetM(a) != 1))
        return false;
    char *s = mxArrayToString(a);
    if (s == nullptr) return false;
    *text = s;
    mxFree(s);
    return true;
}

bool writeString(hid_t parent, const char *name, const std::string &text) {
    const hid_t type = stringType(text);
    const hid_t space = H5Screate(H5S_SCALAR);
    const hid_t set = H5Dcreate2(parent, name, type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    const bool ok = set >= 0 && H5Dwrite(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, text.c_str()) >= 0;
    if (set >= 0) H5Dclose(set);
    H5Sclose(space);
    H5Tclose(type);
    return ok || fail(std::string("Cannot write the string ") + name + ".");
}

// Long arrays are stored in compressed chunks; the byte shuffle first
// lets deflate find the slowly changing high bytes of sorted timestamps.
hid_t creationList(size_t n) {
    const size_t chunked = 4096;
    if (n < chunked) return H5P_DEFAULT;
    hid_t list = H5Pcreate(H5P_DATASET_CREATE);
    const hsize_t chunk = n < 65536 ? n : 65536;
    H5Pset_chunk(list, 1, &chunk);
    H5Pset_shuffle(list);
    H5Pset_deflate(list, 4);
    return list;
}

bool writeArray(hid_t parent, const char *name, const mxArray *a, bool array) {
    const size_t n = mxGetNumberOfElements(a);
    if (mxIsComplex(a) || mxIsSparse(a) || mxGetNumberOfDimensions_730(a) != 2 ||
        (mxGetM(a) > 1 && mxGetN(a) > 1))
        return fail(std::string("The field ") + name + " must be a real scalar or vector.");
    const bool logical = mxIsLogical(a);
    const hid_t memType = logical ? H5T_NATIVE_UINT8 : nativeType(mxGetClassID(a));
    if (memType < 0) return fail(std::string("The field ") + name + " has a class that cannot be written.");
    const hid_t fileType = logical ? booleanType() : H5Tcopy(memType);
    const hsize_t dims = n;
    const bool scalar = n == 1 && !array;
    const hid_t space = scalar ? H5Screate(H5S_SCALAR) : H5Screate_simple(1, &dims, nullptr);
    const hid_t list = scalar ? H5P_DEFAULT : creationList(n);
    const hid_t set = H5Dcreate2(parent, name, fileType, space, H5P_DEFAULT, list, H5P_DEFAULT);
    bool ok = set >= 0;
    if (ok && n > 0) {
        // Logical elements are one byte each, 0 or 1, as the enumeration's values.
        const hid_t writeType = logical ? fileType : memType;
        ok = H5Dwrite(set, writeType, H5S_ALL, H5S_ALL, H5P_DEFAULT, mxGetData(a)) >= 0;
    }
    if (set >= 0) H5Dclose(set);
    if (list != H5P_DEFAULT) H5Pclose(list);
    H5Sclose(space);
    H5Tclose(fileType);
    return ok || fail(std::string("Cannot write the dataset ") + name + ".");
}

bool writeGroup(hid_t group, const mxArray *tree, int depth);

bool writeField(hid_t parent, const char *name, const mxArray *value, int depth) {
    if (value == nullptr) return fail(std::string("The field ") + name + " is empty.");
    if (mxIsStruct(value)) {
        if (mxGetNumberOfElements(value) != 1)
            return fail(std::string("The group ") + name + " must be a scalar struct.");
        const hid_t g = H5Gcreate2(parent, name, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        if (g < 0) return fail(std::string("Cannot create the group ") + name + ".");
        const bool ok = writeGroup(g, value, depth + 1);
        H5Gclose(g);
        return ok;
    }
    if (mxIsChar(value)) {
        std::string text;
        if (!textOf(value, &text)) return fail(std::string("The string ") + name + " must be a character row.");
        return writeString(parent, name, text);
    }
    if (mxIsNumeric(value) || mxIsLogical(value)) return writeArray(parent, name, value, false);
    if (mxIsCell(value) && mxGetNumberOfElements(value) == 1) {
        const mxArray *inner = mxGetCell_730(value, 0);
        if (inner != nullptr && (mxIsNumeric(inner) || mxIsLogical(inner)))
            return writeArray(parent, name, inner, true);
    }
    return fail(std::string("The field ") + name + " has a class that cannot be written.");
}

bool writeGroup(hid_t group, const mxArray *tree, int depth) {
    if (depth > 32) return fail("The tree is nested too deeply.");
    const int n = mxGetNumberOfFields(tree);
    for (int i = 0; i < n; ++i) {
        const char *name = mxGetFieldNameByNumber(tree, i);
        if (!writeField(group, name, mxGetFieldByNumber_730(tree, 0, i), depth)) return false;
    }
    return true;
}

bool writeRootAttributes(hid_t file, const mxArray *attributes) {
    const int n = mxGetNumberOfFields(attributes);
    for (int i = 0; i < n; ++i) {
        const char *name = mxGetFieldNameByNumber(attributes, i);
        std::string text;
        const mxArray *value = mxGetFieldByNumber_730(attributes, 0, i);
        if (value == nullptr || !textOf(value, &text))
            return fail(std::string("The attribute ") + name + " must be a character row.");
        const hid_t type = stringType(text);
        const hid_t space = H5Screate(H5S_SCALAR);
        const hid_t attr = H5Acreate2(file, name, type, space, H5P_DEFAULT, H5P_DEFAULT);
        const bool ok = attr >= 0 && H5Awrite(attr, type, text.c_str()) >= 0;
        if (attr >= 0) H5Aclose(attr);
        H5Sclose(space);
        H5Tclose(type);
        if (!ok) return fail(std::string("Cannot write the attribute ") + name + ".");
    }
    return true;
}

// Writes the whole file; on failure the partial file is removed.
bool writeFile(const std::string &name, const mxArray *tree, const mxArray *attributes) {
    const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
    H5Pset_fclose_degree(access, H5F_CLOSE_STRONG);
    const hid_t file = H5Fcreate(name.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, access);
    H5Pclose(access);
    if (file < 0) return fail("Cannot create the file " + name + ".");
    bool ok = writeGroup(file, tree, 0) && writeRootAttributes(file, attributes);
    ok = H5Fclose(file) >= 0 && ok;
    if (!ok) {
        remove(name.c_str());
        return fail("Cannot write the file " + name + ".");
    }
    return true;
}

}  // namespace

MEX_ENTRY_POINT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    (void)plhs;
    if (nrhs != 3) mexErrMsgIdAndTxt("velquor:photonhdf5:inputs", "Invalid number of inputs.");
    if (nlhs > 0) mexErrMsgIdAndTxt("velquor:photonhdf5:outputs", "Too many output arguments.");
    std::string name;
    if (!textOf(prhs[0], &name) || name.empty())
        mexErrMsgIdAndTxt("velquor:photonhdf5:file", "A file name expected.");
    if (!mxIsStruct(prhs[1]) || mxGetNumberOfElements(prhs[1]) != 1 || !mxIsStruct(prhs[2]) ||
        mxGetNumberOfElements(prhs[2]) != 1)
        mexErrMsgIdAndTxt("velquor:photonhdf5:tree", "Scalar structs of the tree and of the attributes expected.");

    failure.clear();
    // HDF5 would print its own error stack to stderr; the host's error says
    // what failed instead. The host may use the same HDF5 library for its
    // own files, so its error reporting is put back before returning.
    H5E_auto2_t report = nullptr;
    void *reportData = nullptr;
    H5Eget_auto2(H5E_DEFAULT, &report, &reportData);
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    bool ok = false;
    try {
        ok = writeFile(name, prhs[1], prhs[2]);
    } catch (const std::bad_alloc &) {
        failure = "Out of memory.";
    }
    H5Eset_auto2(H5E_DEFAULT, report, reportData);
    if (!ok) {
        const std::string message = failure;
        failure.clear();
        mexErrMsgIdAndTxt("velquor:photonhdf5:write", "%s", message.c_str());
    }
}
