% The Octave package TARBALL (set by the caller) installs with pkg into a
% temporary prefix and package list, leaving the user's and the system's
% packages alone. Then, as a new user would: pkg describe lists every
% function of the package, pkg load puts the toolbox and both MEX-functions
% on the path with their help, and the examples run from the installed
% examples folder, which holds them alone (no name a user's own files may
% have).

home = tempname ();
mkdir (home);
here = pwd ();
unwind_protect
  pkg ('prefix', fullfile (home, 'share'), fullfile (home, 'lib'));
  pkg ('local_list', fullfile (home, 'octave_packages'));
  pkg ('install', '-local', tarball);

  [desc, status] = pkg ('describe', 'velquor');
  assert (status, {'Not loaded'});
  assert (desc{1}.depends{1}.package, 'octave');
  listed = cellfun (@(c) c.functions, desc{1}.provides, 'UniformOutput', false);
  listed = sort ([listed{:}]);
  assert (! isempty (strfind (evalc ('pkg describe velquor'), 'Package name:')));

  pkg ('load', 'velquor');
  installed = pkg ('list', 'velquor');
  assert (numel (installed), 1);
  where = installed{1}.dir;
  assert (strncmp (where, home, numel (home)), 'installed in %s', where);

  % What pkg describe lists is exactly what the package's folder holds,
  % but for the functions that are internal (on the path for workers).
  files = dir (fullfile (where, '*.m'));
  [~, names] = cellfun (@fileparts, {files.name}, 'UniformOutput', false);
  internal = {'velquor_molecules'};
  assert (listed, sort (setdiff (names, internal)));
  assert (! isempty (strfind (evalc ('help velquor_molecules'), 'Internal')));
  assert (! isempty (strfind (evalc ('help velquor'), 'velquor_simulate')));
  for name = names
    assert (strncmp (which (name{1}), where, numel (where)), '%s is %s', name{1}, which (name{1}));
    assert (! isempty (strfind (evalc (['help ' name{1}]), name{1})), 'no help for %s', name{1});
  end
  for name = {'dyewalk', 'poisdraw', 'mtcorrelate'}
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
  examples = dir (fullfile (where, 'examples', '*.m'));
  assert (sort ({examples.name}), {'velquor_example_fcs.m', 'velquor_example_pie.m', ...
                                   'velquor_example_smfret.m', 'velquor_example_states.m', ...
                                   'velquor_example_workers.m'});
  assert (strcmp (which ('photonhdf5'), fullfile (where, 'photonhdf5.mex')), 'photonhdf5 is %s', which ('photonhdf5'));

  % The examples, shortened, from the installed examples folder, as the
  % README runs them; the simulator reports the installed package's version.
  cd (fullfile (where, 'examples'));
  out = evalc ('fcs = velquor_example_fcs (1, '''');');
  assert (! isempty (strfind (out, 'fitted D')), out);
  assert (fcs.fit.D > 200 && fcs.fit.D < 800, 'fitted D %g', fcs.fit.D);
  assert (fcs.S.Version, installed{1}.version);
  out = evalc ('fret = velquor_example_smfret (5, '''');');
  assert (! isempty (strfind (out, 'bursts')), out);
  assert (numel (fret.ratio) > 50, '%d bursts', numel (fret.ratio));
  assert (numel (fret.S.Timestamps), 2);
  assert (exist ('randn'), 5);
  cd (here);

  pkg ('unload', 'velquor');
  assert (isempty (which ('dyewalk')));
  assert (isempty (which ('velquor_simulate')));
unwind_protect_cleanup
  cd (here);
  clear dyewalk poisdraw mtcorrelate photonhdf5;
  confirm_recursive_rmdir (false, 'local');
  rmdir (home, 's');
end_unwind_protect
disp ('test_package: all passed');
