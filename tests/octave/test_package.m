% The Octave package TARBALL (set by the caller) installs with pkg into a
% temporary prefix and package list, leaving the user's and the system's
% packages alone; after pkg load both functions run from the installed
% package, with their help, and its examples folder is there.

home = tempname ();
mkdir (home);
unwind_protect
  pkg ('prefix', fullfile (home, 'share'), fullfile (home, 'lib'));
  pkg ('local_list', fullfile (home, 'octave_packages'));
  pkg ('install', '-local', tarball);
  pkg ('load', 'velquor');
  installed = pkg ('list', 'velquor');
  assert (numel (installed), 1);
  where = installed{1}.dir;
  assert (strncmp (where, home, numel (home)), 'installed in %s', where);

  for name = {'dyewalk', 'poisdraw'}
    assert (strcmp (which (name{1}), fullfile (where, [name{1} '.mex'])), '%s is %s', name{1}, which (name{1}));
  end
  assert (! isempty (strfind (evalc ('help dyewalk'), 'P = dyewalk (D, R, H, T, dt, p0)')));
  assert (! isempty (strfind (evalc ('help poisdraw'), '"Lambda must be real single(s)."')));
  p = dyewalk (0.01, 1, 2, 1000, 1);
  assert (size (p), [3 1000]);
  assert (inside_cylinder (p, 1, 2));
  c = poisdraw (single ([0.5 3 50; 0 2 100]));
  assert (size (c), [2 3]);
  assert (class (c), 'single');
  assert (exist (fullfile (where, 'examples', 'fcs_example.m'), 'file') == 2);
  assert (strcmp (which ('photonhdf5'), fullfile (where, 'photonhdf5.mex')), 'photonhdf5 is %s', which ('photonhdf5'));

  pkg ('unload', 'velquor');
  assert (isempty (which ('dyewalk')));
unwind_protect_cleanup
  clear dyewalk poisdraw photonhdf5;
  confirm_recursive_rmdir (false, 'local');
  rmdir (home, 's');
end_unwind_protect
disp ('test_package: all passed');
