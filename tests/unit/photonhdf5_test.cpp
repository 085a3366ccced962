// The MEX-function photonhdf5 on the host emulation: a tree of every kind
// of field it writes, read back with the HDF5 C library and with its own
// reading (the structs, cells and arrays it makes go out as one tree), and
// the calls it refuses before it reads anything.
#include <hdf5.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "emulation.h"

namespace {

class PhotonHdf5 : public DeliverableTest {
protected:
    PhotonHdf5() : DeliverableTest(PHOTONHDF5_MEX) {}
};

mxArray *doubles(const std::vector<double> &v, std::vector<size_t> dims) {
    mxArray *a = emu::makeArray(mxDOUBLE_CLASS, dims);
    memcpy(mxGetData(a), v.data(), v.size() * sizeof(double));
    return a;
}

std::vector<double> readDoubles(hid_t file, const char *path) {
    const hid_t set = H5Dopen2(file, path, H5P_DEFAULT);
    const hid_t space = H5Dget_space(set);
    std::vector<double> v(static_cast<size_t>(H5Sget_simple_extent_npoints(space)));
    H5Dread(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    H5Sclose(space);
    H5Dclose(set);
    return v;
}

std::string readString(hid_t file, const char *path) {
    const hid_t set = H5Dopen2(file, path, H5P_DEFAULT);
    const hid_t type = H5Dget_type(set);
    std::string s(H5Tget_size(type), '\0');
    H5Dread(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, &s[0]);
    H5Tclose(type);
    H5Dclose(set);
    return s.c_str();
}

TEST_F(PhotonHdf5, WritesGroupsStringsScalarsVectorsAndAttributes) {
    const std::string name = testing::TempDir() + "velquor_photonhdf5_test.h5";
    mxArray *setup = emu::makeStruct({"num_spots", "label"});
    emu::setField(setup, "num_spots", emu::makeDouble(1));
    emu::setField(setup, "label", emu::makeString("FRET"));
    mxArray *one = emu::makeCell({1, 1});
    emu::setCell(one, 0, doubles({7}, {1, 1}));
    mxArray *tree = emu::makeStruct({"setup", "timestamps", "detectors", "alternated"});
    emu::setField(tree, "setup", setup);
    emu::setField(tree, "timestamps", doubles({1, 2, 5}, {1, 3}));
    emu::setField(tree, "detectors", one);
    mxArray *no = emu::makeArray(mxLOGICAL_CLASS, {1, 1});
    emu::setField(tree, "alternated", no);
    mxArray *attributes = emu::makeStruct({"format_name"});
    emu::setField(attributes, "format_name", emu::makeString("Photon-HDF5"));
    ok(0, {emu::makeString(name), tree, attributes});

    const hid_t file = H5Fopen(name.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(file, 0);
    EXPECT_EQ(readDoubles(file, "/setup/num_spots"), std::vector<double>{1});
    EXPECT_EQ(readString(file, "/setup/label"), "FRET");
    EXPECT_EQ(readDoubles(file, "/timestamps"), (std::vector<double>{1, 2, 5}));
    // A vector in a cell stays one-dimensional at one element.
    const hid_t set = H5Dopen2(file, "/detectors", H5P_DEFAULT);
    const hid_t space = H5Dget_space(set);
    EXPECT_EQ(H5Sget_simple_extent_ndims(space), 1);
    H5Sclose(space);
    H5Dclose(set);
    EXPECT_EQ(readDoubles(file, "/detectors"), std::vector<double>{7});
    const hid_t attr = H5Aopen(file, "format_name", H5P_DEFAULT);
    EXPECT_GE(attr, 0);
    H5Aclose(attr);
    H5Fclose(file);

    // Read back by the MEX-function: groups as structs, strings as rows,
    // vectors as columns, the root's attributes as a struct.
    const emu::CallResult r = ok(2, {emu::makeString(name)});
    remove(name.c_str());
    const mxArray *back = r.outputs[0];
    ASSERT_TRUE(mxIsStruct(back));
    std::vector<std::string> fields;
    for (int f = 0; f < mxGetNumberOfFields(back); ++f) fields.push_back(mxGetFieldNameByNumber(back, f));
    std::sort(fields.begin(), fields.end());
    EXPECT_EQ(fields, (std::vector<std::string>{"alternated", "detectors", "setup", "timestamps"}));
    auto field = [](const mxArray *s, const std::string &n) -> const mxArray * {
        for (int f = 0; f < mxGetNumberOfFields(s); ++f)
            if (n == mxGetFieldNameByNumber(s, f)) return mxGetFieldByNumber_730(s, 0, f);
        return nullptr;
    };
    const mxArray *stamps = field(back, "timestamps");
    ASSERT_NE(stamps, nullptr);
    EXPECT_EQ(emu::dimensions(stamps), (std::vector<size_t>{3, 1}));
    EXPECT_EQ(std::vector<double>(static_cast<const double *>(mxGetData(stamps)),
                                  static_cast<const double *>(mxGetData(stamps)) + 3),
              (std::vector<double>{1, 2, 5}));
    const mxArray *setupBack = field(back, "setup");
    ASSERT_TRUE(setupBack != nullptr && mxIsStruct(setupBack));
    const mxArray *label = field(setupBack, "label");
    ASSERT_TRUE(label != nullptr && mxIsChar(label));
    char *text = mxArrayToString(label);
    EXPECT_STREQ(text, "FRET");
    mxFree(text);
    EXPECT_TRUE(mxIsLogical(field(back, "alternated")));
    const mxArray *format = field(r.outputs[1], "format_name");
    ASSERT_NE(format, nullptr);
    text = mxArrayToString(format);
    EXPECT_STREQ(text, "Photon-HDF5");
    mxFree(text);
}

TEST_F(PhotonHdf5, RefusesAnotherNumberOfArgumentsOrAnOutput) {
    emu::CallResult r = call(0, {emu::makeString("x.h5"), emu::makeStruct({})});
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.errorId, "velquor:photonhdf5:inputs");
    r = call(1, {emu::makeString("x.h5"), emu::makeStruct({}), emu::makeStruct({})});
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.errorId, "velquor:photonhdf5:outputs");
}

}  // namespace
