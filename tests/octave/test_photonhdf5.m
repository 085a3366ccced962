% photonhdf5, the HDF5 tree writer: every refusal raises its message and
% leaves no file behind (a tree that fails halfway, or lacks a title,
% removes what it wrote);
% Octave's own HDF5 files still work after a failure.
1;  % a script with functions, not a function file

function two_outputs (varargin)
  x = photonhdf5 (varargin{:});
end

file = [tempname() '.h5'];
good = struct ('a', 1);
none = struct ();
cases = {
  @() photonhdf5 (file, good), 'Invalid number of inputs.'
  @() two_outputs (file, good, none), 'Too many output arguments.'
  @() photonhdf5 ('', good, none), 'A file name expected.'
  @() photonhdf5 (['ab'; 'cd'], good, none), 'A file name expected.'
  @() photonhdf5 (file, 1, none), 'Scalar structs of the tree and of the attributes expected.'
  @() photonhdf5 (file, [good good], none), 'Scalar structs of the tree and of the attributes expected.'
  @() photonhdf5 (file, struct ('a', 1, 'b', {{1, 2}}), none), 'The field b has a class that cannot be written.'
  @() photonhdf5 (file, struct ('a', 1, 'f', @sin), none), 'The field f has a class that cannot be written.'
  @() photonhdf5 (file, struct ('g', struct ('m', ones (2))), none), 'The field m must be a real scalar or vector.'
  @() photonhdf5 (file, struct ('c', 1i), none), 'The field c must be a real scalar or vector.'
  @() photonhdf5 (file, struct ('s', ['ab'; 'cd']), none), 'The string s must be a character row.'
  @() photonhdf5 (file, struct ('g', struct ('h', [good good])), none), 'The group h must be a scalar struct.'
  @() photonhdf5 (file, good, struct ('x', 3)), 'The attribute x must be a character row.'
  @() photonhdf5 (fullfile (tempname (), 'x.h5'), good, none), 'Cannot create the file'
  @() photonhdf5 (file, good, none, {'/', 'r'}), 'The node /a has no title.'
  @() photonhdf5 (file, struct ('g', struct ('b', 1)), none, {'/', 'r'; '/g', 'g'}), 'The node /g/b has no title.'
  @() photonhdf5 (file, good, none, {'/', 1}), 'The titles must be a cell of two columns'
  @() photonhdf5 (file, good, none, {'/', 'r', 'x'}), 'The titles must be a cell of two columns'
  @() photonhdf5 (fullfile (tempname (), 'x.h5')), 'Cannot open the file'
};
for i = 1:rows (cases)
  try
    cases{i, 1} ();
    error ('case %d accepted', i);
  catch err
    msg = regexprep (err.message, '^\w+: ', '');
    assert (strncmp (msg, cases{i, 2}, numel (cases{i, 2})), 'case %d: %s', i, err.message);
    assert (! exist (file, 'file'), 'case %d left a file', i);
  end
end
% After all these failures, the host's own HDF5 files still work.
x = magic (3);
save ('-hdf5', file, 'x');
clear x;
load (file);
assert (x, magic (3));
delete (file);
disp ('test_photonhdf5: all passed');
