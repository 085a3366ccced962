// The MEX-function photonhdf5 on the host emulation: a tree of every kind
// of field it writes, read back with the HDF5 C library, and the calls it
// refuses before it reads anything.
#include <hdf5.h>
#include <stdio.h>
#include <string.h>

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
    remove(name.c_str());
}

TEST_F(PhotonHdf5, RefusesAnotherNumberOfArgumentsOrAnOutput) {
    emu::CallResult r = call(0, {emu::makeString("x.h5")});
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.errorId, "velquor:photonhdf5:inputs");
    r = call(1, {emu::makeString("x.h5"), emu::makeStruct({}), emu::makeStruct({})});
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.errorId, "velquor:photonhdf5:outputs");
}

}  // namespace
