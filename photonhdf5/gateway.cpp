// photonhdf5: writes a tree of groups and datasets as a new HDF5 file, and
// reads one back.
//   photonhdf5 (file, tree, attributes)           writes
//   photonhdf5 (file, tree, attributes, titles)   writes, every node titled
//   [tree, attributes] = photonhdf5 (file)        reads
// Writing: every field of the struct TREE becomes, under its own name, a
// group (a scalar struct), a string (a character row), a boolean (logical)
// or a numeric dataset of the field's class; one element gives a scalar
// dataset, a vector a one-dimensional one, and a vector wrapped in a 1x1
// cell a one-dimensional one at any length (an array of one detector).
// ATTRIBUTES is a struct of strings, written as attributes of the root
// group. TITLES, an n x 2 cell of paths and texts, gives every node its
// attribute TITLE; scalar datasets get FLAVOR = 'python', so that PyTables
// reads them as Python scalars and bytes. velquor_write_photon_hdf5 builds
// the tree of a Photon-HDF5 file.
// Reading gives the same kind of tree back, and velquor_read_photon_hdf5
// makes sense of it.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <hdf5.h>

#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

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

// ---------------------------------------------------------------- writing

// The titles by path ("/" the root group); empty when none were given.
std::map<std::string, std::string> titles;
bool titled = false;

// Attributes as PyTables writes them: of the text's length, without the
// NUL, which PyTables would keep as part of the text.
bool writeTextAttribute(hid_t object, const char *name, const std::string &text) {
    const hid_t type = stringType(text);
    if (!text.empty()) H5Tset_size(type, text.size());
    const hid_t space = H5Screate(H5S_SCALAR);
    const hid_t attr = H5Acreate2(object, name, type, space, H5P_DEFAULT, H5P_DEFAULT);
    const bool ok = attr >= 0 && H5Awrite(attr, type, text.c_str()) >= 0;
    if (attr >= 0) H5Aclose(attr);
    H5Sclose(space);
    H5Tclose(type);
    return ok;
}

// The node's TITLE from the table, and FLAVOR on a scalar dataset.
bool describe(hid_t object, const std::string &path, bool scalar) {
    if (titled) {
        const auto it = titles.find(path);
        if (it == titles.end()) return fail("The node " + path + " has no title.");
        if (!writeTextAttribute(object, "TITLE", it->second))
            return fail("Cannot write the title of " + path + ".");
    }
    if (scalar && !writeTextAttribute(object, "FLAVOR", "python"))
        return fail("Cannot write the flavour of " + path + ".");
    return true;
}

bool writeString(hid_t parent, const std::string &path, const char *name, const std::string &text) {
    const hid_t type = stringType(text);
    const hid_t space = H5Screate(H5S_SCALAR);
    const hid_t set = H5Dcreate2(parent, name, type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    const bool ok = set >= 0 && H5Dwrite(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, text.c_str()) >= 0;
    const bool described = ok && describe(set, path, true);
    if (set >= 0) H5Dclose(set);
    H5Sclose(space);
    H5Tclose(type);
    return described || (ok ? false : fail(std::string("Cannot write the string ") + name + "."));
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

bool writeArray(hid_t parent, const std::string &path, const char *name, const mxArray *a, bool array) {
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
    const bool described = ok && describe(set, path, scalar);
    if (set >= 0) H5Dclose(set);
    if (list != H5P_DEFAULT) H5Pclose(list);
    H5Sclose(space);
    H5Tclose(fileType);
    return described || (ok ? false : fail(std::string("Cannot write the dataset ") + name + "."));
}

bool writeGroup(hid_t group, const std::string &path, const mxArray *tree, int depth);

bool writeField(hid_t parent, const std::string &path, const char *name, const mxArray *value, int depth) {
    if (value == nullptr) return fail(std::string("The field ") + name + " is empty.");
    if (mxIsStruct(value)) {
        if (mxGetNumberOfElements(value) != 1)
            return fail(std::string("The group ") + name + " must be a scalar struct.");
        const hid_t g = H5Gcreate2(parent, name, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
        if (g < 0) return fail(std::string("Cannot create the group ") + name + ".");
        const bool ok = describe(g, path, false) && writeGroup(g, path, value, depth + 1);
        H5Gclose(g);
        return ok;
    }
    if (mxIsChar(value)) {
        std::string text;
        if (!textOf(value, &text)) return fail(std::string("The string ") + name + " must be a character row.");
        return writeString(parent, path, name, text);
    }
    if (mxIsNumeric(value) || mxIsLogical(value)) return writeArray(parent, path, name, value, false);
    if (mxIsCell(value) && mxGetNumberOfElements(value) == 1) {
        const mxArray *inner = mxGetCell_730(value, 0);
        if (inner != nullptr && (mxIsNumeric(inner) || mxIsLogical(inner)))
            return writeArray(parent, path, name, inner, true);
    }
    return fail(std::string("The field ") + name + " has a class that cannot be written.");
}

bool writeGroup(hid_t group, const std::string &path, const mxArray *tree, int depth) {
    if (depth > 32) return fail("The tree is nested too deeply.");
    const int n = mxGetNumberOfFields(tree);
    const std::string prefix = path == "/" ? path : path + "/";
    for (int i = 0; i < n; ++i) {
        const char *name = mxGetFieldNameByNumber(tree, i);
        if (!writeField(group, prefix + name, name, mxGetFieldByNumber_730(tree, 0, i), depth)) return false;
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
        if (!writeTextAttribute(file, name, text))
            return fail(std::string("Cannot write the attribute ") + name + ".");
    }
    return true;
}

// The table of titles: an n x 2 cell of character rows, path and text.
// Its elements are taken in column order, paths then texts: Octave leaks
// the dimensions it makes for any query of a cell passed in.
bool readTitles(const mxArray *table) {
    titles.clear();
    titled = true;
    if (!mxIsCell(table) || mxGetNumberOfElements(table) % 2 != 0)
        return fail("The titles must be a cell of two columns, paths and texts.");
    const size_t rows = mxGetNumberOfElements(table) / 2;
    for (size_t r = 0; r < rows; ++r) {
        std::string path, text;
        const mxArray *p = mxGetCell_730(table, r);
        const mxArray *t = mxGetCell_730(table, r + rows);
        if (p == nullptr || t == nullptr || !textOf(p, &path) || !textOf(t, &text))
            return fail("The titles must be a cell of two columns, paths and texts.");
        titles[path] = text;
    }
    return true;
}

// Writes the whole file; on failure the partial file is removed. The file
// is built in memory (the core driver, without a backing store) and then
// written with checked writes: a disk that fails (a full one) fails here,
// not in the library's own flush, after which the library cannot close the
// file and loops when it shuts down.
bool writeFile(const std::string &name, const mxArray *tree, const mxArray *attributes) {
    const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
    H5Pset_fclose_degree(access, H5F_CLOSE_STRONG);
    H5Pset_fapl_core(access, 1 << 20, 0);
    const hid_t file = H5Fcreate(name.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, access);
    H5Pclose(access);
    if (file < 0) return fail("Cannot create the file " + name + ".");
    bool ok = describe(file, "/", false) && writeGroup(file, "/", tree, 0) &&
              writeRootAttributes(file, attributes);
    std::vector<char> image;
    if (ok) {
        ok = H5Fflush(file, H5F_SCOPE_GLOBAL) >= 0;
        const ssize_t size = ok ? H5Fget_file_image(file, nullptr, 0) : -1;
        ok = size > 0;
        if (ok) {
            image.resize(static_cast<size_t>(size));
            ok = H5Fget_file_image(file, image.data(), image.size()) == size;
        }
    }
    ok = H5Fclose(file) >= 0 && ok;
    if (!ok) return fail("Cannot write the file " + name + ".");
    FILE *out = fopen(name.c_str(), "wb");
    if (out == nullptr) return fail("Cannot create the file " + name + ".");
    bool written = fwrite(image.data(), 1, image.size(), out) == image.size();
    written = fflush(out) == 0 && written;
    written = fclose(out) == 0 && written;
    if (!written) {
        remove(name.c_str());
        return fail("Cannot write the file " + name + " (is the disk full?).");
    }
    return true;
}

// ---------------------------------------------------------------- reading

// A failure of reading: its identifier's last part and its message.
std::string failedPart = "read";

bool failRead(const std::string &part, const std::string &message) {
    if (failure.empty()) failedPart = part;
    return fail(message);
}

// What the file holds, in bytes, bounds every array read from it: data
// stored as is cannot be larger, and deflate packs at most 1032 bytes into
// one, so compressed data can be at most that much larger.
hsize_t fileBytes = 0;
const hsize_t maxInflation = 1032;

// Objects already read, so that a second hard link to one (or a cycle of
// links) reads nothing twice.
std::set<std::string> seen;

bool seenBefore(hid_t object) {
    std::string key;
#if H5_VERSION_GE(1, 12, 0)
    H5O_info2_t info;
    if (H5Oget_info3(object, &info, H5O_INFO_BASIC) < 0) return true;
    key.assign(reinterpret_cast<const char *>(&info.token), sizeof info.token);
#else
    H5O_info_t info;
    if (H5Oget_info2(object, &info, H5O_INFO_BASIC) < 0) return true;
    key.assign(reinterpret_cast<const char *>(&info.addr), sizeof info.addr);
#endif
    return !seen.insert(key).second;
}

// Names that can be fields of a struct; other nodes are left out.
bool fieldName(const std::string &name) {
    if (name.empty() || name.size() > 63) return false;
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!letter(name[0])) return false;
    for (char c : name)
        if (!(letter(c) || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The text of a fixed-length string element: up to its first NUL, without
// the trailing spaces of a space-padded one.
std::string fixedText(const char *data, size_t size, bool spacePadded) {
    size_t n = 0;
    while (n < size && data[n] != '\0') ++n;
    if (spacePadded)
        while (n > 0 && data[n - 1] == ' ') --n;
    return std::string(data, n);
}

// A string dataset or attribute read as its texts, each element bounded by
// the bytes the object holds.
bool readTexts(hid_t object, bool attribute, hid_t type, hsize_t count, std::vector<std::string> *texts) {
    const bool variable = H5Tis_variable_str(type) > 0;
    hid_t mem = H5Tcopy(H5T_C_S1);
    H5Tset_cset(mem, H5Tget_cset(type));     // HDF5 converts no character set into another
    bool ok = true;
    if (variable) {
        H5Tset_size(mem, H5T_VARIABLE);
        std::vector<char *> parts(count, nullptr);
        ok = (attribute ? H5Aread(object, mem, parts.data())
                        : H5Dread(object, mem, H5S_ALL, H5S_ALL, H5P_DEFAULT, parts.data())) >= 0;
        for (char *p : parts) {
            if (ok) texts->push_back(p == nullptr ? std::string() : std::string(p));
            H5free_memory(p);
        }
    } else {
        const size_t size = H5Tget_size(type);
        H5Tset_size(mem, size);
        H5Tset_strpad(mem, H5Tget_strpad(type));
        std::vector<char> data(size * count);
        ok = (attribute ? H5Aread(object, mem, data.data())
                        : H5Dread(object, mem, H5S_ALL, H5S_ALL, H5P_DEFAULT, data.data())) >= 0;
        const bool spaces = H5Tget_strpad(type) == H5T_STR_SPACEPAD;
        for (hsize_t i = 0; ok && i < count; ++i) texts->push_back(fixedText(&data[i * size], size, spaces));
    }
    H5Tclose(mem);
    return ok;
}

mxArray *textArray(const std::vector<std::string> &texts, bool scalar) {
    if (scalar) return mxCreateString(texts.empty() ? "" : texts[0].c_str());
    mxArray *cell = mxCreateCellMatrix_730(texts.size(), 1);
    for (size_t i = 0; i < texts.size(); ++i) mxSetCell_730(cell, i, mxCreateString(texts[i].c_str()));
    return cell;
}

// The class a numeric file type is read as, and the memory type for it.
bool numericClass(hid_t type, mxClassID *cls, hid_t *mem) {
    const H5T_class_t kind = H5Tget_class(type);
    const size_t size = H5Tget_size(type);
    if (kind == H5T_FLOAT) {
        *cls = size <= 4 ? mxSINGLE_CLASS : mxDOUBLE_CLASS;
        *mem = size <= 4 ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE;
        return true;
    }
    if (kind != H5T_INTEGER) return false;
    const bool sign = H5Tget_sign(type) == H5T_SGN_2;
    switch (size) {
        case 1: *cls = sign ? mxINT8_CLASS : mxUINT8_CLASS; break;
        case 2: *cls = sign ? mxINT16_CLASS : mxUINT16_CLASS; break;
        case 4: *cls = sign ? mxINT32_CLASS : mxUINT32_CLASS; break;
        case 8: *cls = sign ? mxINT64_CLASS : mxUINT64_CLASS; break;
        default: return false;
    }
    *mem = nativeType(*cls);
    return true;
}

// A boolean is an enumeration of the two names FALSE and TRUE (as h5py
// writes it) or a bit field of one byte (as PyTables does).
bool isBitField(hid_t type) { return H5Tget_class(type) == H5T_BITFIELD && H5Tget_size(type) == 1; }

bool isBoolean(hid_t type) {
    if (isBitField(type)) return true;
    if (H5Tget_class(type) != H5T_ENUM || H5Tget_nmembers(type) != 2) return false;
    bool names = true;
    for (unsigned i = 0; i < 2; ++i) {
        char *name = H5Tget_member_name(type, i);
        names = names && name != nullptr && (strcmp(name, "FALSE") == 0 || strcmp(name, "TRUE") == 0);
        H5free_memory(name);
    }
    return names;
}

// The elements of a simple dataspace of at most two dimensions, and its
// dimensions; false for any other.
bool shapeOf(hid_t space, hsize_t dims[2], int *rank, hsize_t *count) {
    const H5S_class_t kind = H5Sget_simple_extent_type(space);
    if (kind == H5S_SCALAR) {
        *rank = 0;
        dims[0] = dims[1] = 1;
        *count = 1;
        return true;
    }
    if (kind != H5S_SIMPLE) return false;
    const int r = H5Sget_simple_extent_ndims(space);
    if (r < 1 || r > 2) return false;
    H5Sget_simple_extent_dims(space, dims, nullptr);
    if (r == 1) dims[1] = 1;
    *rank = r;
    // Each factor is below 2^64; their product is checked against overflow.
    if (dims[1] != 0 && dims[0] > ~static_cast<hsize_t>(0) / dims[1]) return false;
    *count = dims[0] * dims[1];
    return true;
}

// Whether the dataset keeps its data in the file itself: raw data in an
// external file or a virtual dataset would open files the file names.
bool storedInside(hid_t set) {
    const hid_t list = H5Dget_create_plist(set);
    if (list < 0) return false;
    const bool inside = H5Pget_external_count(list) == 0 && H5Pget_layout(list) != H5D_VIRTUAL;
    H5Pclose(list);
    return inside;
}

// Whether COUNT elements of SIZE bytes fit in what the dataset stores.
bool fitsStorage(hid_t set, hsize_t count, size_t size) {
    const hsize_t stored = H5Dget_storage_size(set);
    if (stored > fileBytes) return false;
    const hid_t list = H5Dget_create_plist(set);
    const bool filtered = list >= 0 && H5Pget_nfilters(list) > 0;
    if (list >= 0) H5Pclose(list);
    const hsize_t most = ~static_cast<hsize_t>(0);
    const hsize_t bound = !filtered ? stored : stored > most / maxInflation ? most : stored * maxInflation;
    return count == 0 || (count <= bound / size && count * size <= bound);
}

mxArray *readDataset(hid_t set, const std::string &path, bool *skipped) {
    *skipped = false;
    const hid_t type = H5Dget_type(set);
    const hid_t space = H5Dget_space(set);
    hsize_t dims[2];
    int rank = 0;
    hsize_t count = 0;
    mxArray *result = nullptr;
    const bool shaped = type >= 0 && space >= 0 && shapeOf(space, dims, &rank, &count);
    mxClassID cls = mxUNKNOWN_CLASS;
    hid_t mem = -1;
    const H5T_class_t kind = type >= 0 ? H5Tget_class(type) : H5T_NO_CLASS;
    const bool boolean = shaped && isBoolean(type);
    const bool numeric = shaped && (boolean || numericClass(type, &cls, &mem));
    const bool text = shaped && kind == H5T_STRING && rank <= 1;
    if (!numeric && !text) {
        *skipped = true;                 // a kind of data no field of the format has
    } else {
        const size_t size = text && H5Tis_variable_str(type) > 0 ? 16 : H5Tget_size(type);
        if (!storedInside(set)) {
            failRead("external", "The dataset " + path + " keeps its data outside the file.");
        } else if (!fitsStorage(set, count, size)) {
            failRead("size", "The dataset " + path + " claims more data than the file holds.");
        } else if (text) {
            std::vector<std::string> texts;
            if (readTexts(set, false, type, count, &texts))
                result = textArray(texts, rank == 0);
            else
                failRead("read", "Cannot read the dataset " + path + ".");
        } else {
            // The file's rows are C order: a matrix of r rows comes back as
            // its transpose, r columns.
            const mwSize shape[2] = {static_cast<mwSize>(rank == 2 ? dims[1] : dims[0]),
                                     static_cast<mwSize>(rank == 2 ? dims[0] : 1)};
            result = boolean ? mxCreateLogicalArray_730(2, shape)
                             : mxCreateNumericArray_730(2, shape, cls, mxREAL);
            const bool bits = boolean && isBitField(type);
            hid_t memType = mem;
            hid_t boolMem = -1;
            if (bits) {
                memType = H5T_NATIVE_B8;
            } else if (boolean) {
                boolMem = booleanType();
                memType = boolMem;
            }
            if (count > 0 && H5Dread(set, memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, mxGetData(result)) < 0) {
                mxDestroyArray(result);
                result = nullptr;
                failRead("read", "Cannot read the dataset " + path + ".");
            } else if (bits) {
                // Any set bit is true; a logical holds 0 or 1.
                uint8_t *b = static_cast<uint8_t *>(mxGetData(result));
                for (hsize_t i = 0; i < count; ++i) b[i] = b[i] != 0;
            }
            if (boolMem >= 0) H5Tclose(boolMem);
        }
    }
    if (space >= 0) H5Sclose(space);
    if (type >= 0) H5Tclose(type);
    return result;
}

struct Link {
    std::string name;
    bool hard;
};

herr_t collectLink(hid_t, const char *name, const H5L_info_t *info, void *data) {
    static_cast<std::vector<Link> *>(data)->push_back({name, info->type == H5L_TYPE_HARD});
    return 0;
}

// A group as a struct of its members. Only hard links are followed: a
// soft link may point anywhere and an external one into another file.
mxArray *readGroup(hid_t group, const std::string &path, int depth) {
    if (depth > 32) {
        failRead("read", "The file's groups are nested too deeply.");
        return nullptr;
    }
    std::vector<Link> links;
    if (H5Literate(group, H5_INDEX_NAME, H5_ITER_INC, nullptr, collectLink, &links) < 0) {
        failRead("read", "Cannot list the group " + path + ".");
        return nullptr;
    }
    mxArray *tree = mxCreateStructMatrix_730(1, 1, 0, nullptr);
    const std::string prefix = path == "/" ? path : path + "/";
    for (const Link &link : links) {
        if (!link.hard || !fieldName(link.name)) continue;
        const std::string at = prefix + link.name;
        const hid_t object = H5Oopen(group, link.name.c_str(), H5P_DEFAULT);
        if (object < 0) {
            failRead("read", "Cannot open " + at + ".");
            break;
        }
        mxArray *value = nullptr;
        bool skipped = true;
        if (!seenBefore(object)) {
            const H5I_type_t kind = H5Iget_type(object);
            if (kind == H5I_GROUP) {
                value = readGroup(object, at, depth + 1);
                skipped = false;
            } else if (kind == H5I_DATASET) {
                value = readDataset(object, at, &skipped);
            }
        }
        H5Oclose(object);
        if (!failure.empty()) break;
        if (value != nullptr) mxSetFieldByNumber_730(tree, 0, mxAddField(tree, link.name.c_str()), value);
        (void)skipped;
    }
    if (!failure.empty()) {
        mxDestroyArray(tree);
        return nullptr;
    }
    return tree;
}

herr_t collectAttribute(hid_t, const char *name, const H5A_info_t *, void *data) {
    static_cast<std::vector<std::string> *>(data)->push_back(name);
    return 0;
}

// The root group's scalar string attributes (the format's name and version).
mxArray *readRootAttributes(hid_t file) {
    std::vector<std::string> names;
    hsize_t at = 0;
    H5Aiterate2(file, H5_INDEX_NAME, H5_ITER_INC, &at, collectAttribute, &names);
    mxArray *attributes = mxCreateStructMatrix_730(1, 1, 0, nullptr);
    for (const std::string &name : names) {
        if (!fieldName(name)) continue;
        const hid_t attr = H5Aopen(file, name.c_str(), H5P_DEFAULT);
        if (attr < 0) continue;
        const hid_t type = H5Aget_type(attr);
        const hid_t space = H5Aget_space(attr);
        std::vector<std::string> texts;
        // A text longer than the whole file is no text of it.
        const bool ok = type >= 0 && space >= 0 && H5Tget_class(type) == H5T_STRING &&
                        H5Sget_simple_extent_type(space) == H5S_SCALAR &&
                        (H5Tis_variable_str(type) > 0 || H5Tget_size(type) <= fileBytes) &&
                        readTexts(attr, true, type, 1, &texts);
        if (ok) mxSetFieldByNumber_730(attributes, 0, mxAddField(attributes, name.c_str()), textArray(texts, true));
        if (space >= 0) H5Sclose(space);
        if (type >= 0) H5Tclose(type);
        H5Aclose(attr);
    }
    return attributes;
}

bool readFile(const std::string &name, mxArray **tree, mxArray **attributes) {
    FILE *probe = fopen(name.c_str(), "rb");
    if (probe == nullptr) return failRead("file", "Cannot open the file " + name + ".");
    fclose(probe);
    if (H5Fis_hdf5(name.c_str()) <= 0) return failRead("hdf5", "The file " + name + " is not an HDF5 file.");
    const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
    H5Pset_fclose_degree(access, H5F_CLOSE_STRONG);
    const hid_t file = H5Fopen(name.c_str(), H5F_ACC_RDONLY, access);
    H5Pclose(access);
    if (file < 0) return failRead("damaged", "The HDF5 file " + name + " is damaged or truncated.");
    fileBytes = 0;
    H5Fget_filesize(file, &fileBytes);
    seen.clear();
    const hid_t root = H5Gopen2(file, "/", H5P_DEFAULT);
    if (root >= 0) {
        seenBefore(root);
        *tree = readGroup(root, "/", 0);
        if (*tree != nullptr) *attributes = readRootAttributes(root);
        H5Gclose(root);
    } else {
        failRead("damaged", "The HDF5 file " + name + " is damaged or truncated.");
    }
    seen.clear();
    H5Fclose(file);
    return failure.empty();
}

}  // namespace

MEX_ENTRY_POINT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
    if (nrhs != 1 && nrhs != 3 && nrhs != 4) mexErrMsgIdAndTxt("velquor:photonhdf5:inputs", "Invalid number of inputs.");
    if (nlhs > (nrhs == 1 ? 2 : 0)) mexErrMsgIdAndTxt("velquor:photonhdf5:outputs", "Too many output arguments.");
    std::string name;
    if (!textOf(prhs[0], &name) || name.empty())
        mexErrMsgIdAndTxt("velquor:photonhdf5:file", "A file name expected.");
    if (nrhs > 1 && (!mxIsStruct(prhs[1]) || mxGetNumberOfElements(prhs[1]) != 1 || !mxIsStruct(prhs[2]) ||
                     mxGetNumberOfElements(prhs[2]) != 1))
        mexErrMsgIdAndTxt("velquor:photonhdf5:tree", "Scalar structs of the tree and of the attributes expected.");

    failure.clear();
    failedPart = "read";
    titles.clear();
    titled = false;
    // HDF5 would print its own error stack to stderr; the host's error says
    // what failed instead. The host may use the same HDF5 library for its
    // own files, so its error reporting is put back before returning.
    H5E_auto2_t report = nullptr;
    void *reportData = nullptr;
    H5Eget_auto2(H5E_DEFAULT, &report, &reportData);
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    bool ok = false;
    mxArray *tree = nullptr;
    mxArray *attributes = nullptr;
    try {
        if (nrhs == 1)
            ok = readFile(name, &tree, &attributes);
        else
            ok = (nrhs == 3 || readTitles(prhs[3])) && writeFile(name, prhs[1], prhs[2]);
    } catch (const std::bad_alloc &) {
        failure = "Out of memory.";
    }
    H5Eset_auto2(H5E_DEFAULT, report, reportData);
    titles.clear();
    if (!ok) {
        if (tree != nullptr) mxDestroyArray(tree);
        if (attributes != nullptr) mxDestroyArray(attributes);
        const std::string message = failure;
        const std::string id = "velquor:photonhdf5:" + (nrhs == 1 ? failedPart : std::string("write"));
        failure.clear();
        mexErrMsgIdAndTxt(id.c_str(), "%s", message.c_str());
    }
    if (nrhs == 1) {
        plhs[0] = tree;
        if (nlhs > 1)
            plhs[1] = attributes;
        else
            mxDestroyArray(attributes);
    }
}
