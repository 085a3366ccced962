%PHOTONHDF5  Write a tree of groups and datasets as an HDF5 file (used by
%   velquor_write_photon_hdf5).
%
%   photonhdf5 (FILE, TREE, ATTRIBUTES)
%
%   Creates FILE (replacing it) and writes every field of the scalar struct
%   TREE under the field's name: a scalar struct as a group, a character
%   row as a UTF-8 string, a logical as a boolean (the enumeration FALSE =
%   0, TRUE = 1 over int8), any other real numeric array as a dataset of
%   its own class. One element gives a scalar dataset, a vector a
%   one-dimensional dataset (compressed in chunks from 4096 elements on),
%   and a numeric or logical vector inside a 1x1 cell a one-dimensional
%   dataset of any length, one element included.
%   The fields of the scalar struct ATTRIBUTES, character rows, become
%   string attributes of the root group.
%
%   On failure the partial file is removed and the error says what failed:
%   "Invalid number of inputs.", "Too many output arguments.", "A file name
%   expected.", "Scalar structs of the tree and of the attributes
%   expected.", or a message naming the field or the file.
