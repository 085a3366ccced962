%PHOTONHDF5  Write a tree of groups and datasets as an HDF5 file, or read
%   one back (used by velquor_write_photon_hdf5 and velquor_read_photon_hdf5).
%
%   photonhdf5 (FILE, TREE, ATTRIBUTES)
%   photonhdf5 (FILE, TREE, ATTRIBUTES, TITLES)
%   [TREE, ATTRIBUTES] = photonhdf5 (FILE)
%
%   Writing creates FILE (replacing it) and writes every field of the
%   scalar struct TREE under the field's name: a scalar struct as a group,
%   a character row as a UTF-8 string, a logical as a boolean (the
%   enumeration FALSE = 0, TRUE = 1 over int8), any other real numeric
%   array as a dataset of its own class. One element gives a scalar
%   dataset, a vector a one-dimensional dataset (compressed in chunks from
%   4096 elements on), and a numeric or logical vector inside a 1x1 cell a
%   one-dimensional dataset of any length, one element included. Every
%   scalar dataset gets the attribute FLAVOR = 'python', so that PyTables
%   reads it as a Python scalar or bytes. The fields of the scalar struct
%   ATTRIBUTES, character rows, become string attributes of the root group.
%   TITLES, a cell of two columns (paths such as '/' and '/setup/num_spots',
%   and texts), gives every group and dataset its attribute TITLE; a node
%   without a row fails the write.
%
%   Reading gives the file's groups as structs and its datasets as arrays:
%   integers and floats of their own class (a column for a one-dimensional
%   dataset; a two-dimensional one of r rows as its transpose, r columns),
%   booleans (enumerations of FALSE and TRUE, bit fields of one byte) as
%   logical, strings as character rows (a column cell for an array of
%   them). Nodes of other kinds, names that cannot be fields, soft and
%   external links, and second links to an object read already are left
%   out. ATTRIBUTES holds the root group's string attributes. A dataset
%   larger than what the file holds (stored as is; 1032 times that,
%   deflate's limit, when compressed), or whose data lies in another file,
%   is refused.
%
%   On failure a write removes the partial file; the error says what
%   failed: "Invalid number of inputs.", "Too many output arguments.", "A
%   file name expected.", "Scalar structs of the tree and of the
%   attributes expected.", "The titles must be a cell of two columns,
%   paths and texts.", or a message naming the node or the file. Errors of
%   reading have the identifiers velquor:photonhdf5:file (cannot be
%   opened), :hdf5 (not HDF5), :damaged (damaged or truncated), :size,
%   :external and :read.
