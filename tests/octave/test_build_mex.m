% build_mex builds the MEX-functions of the list with the host's mex into a
% folder of the caller's choice; they work from there, their help is there,
% and they give the same numbers as the reference build (the folder
% REFERENCE, set by the caller).

out = tempname ();
unwind_protect
  build_mex (out);
  addpath (out);
  assert (strcmp (which ('dyewalk'), fullfile (out, 'dyewalk.mex')));
  assert (strcmp (which ('poisdraw'), fullfile (out, 'poisdraw.mex')));
  assert (strcmp (which ('mtcorrelate'), fullfile (out, 'mtcorrelate.mex')));
  assert (exist (fullfile (out, 'photonhdf5.mex'), 'file') > 0);
  assert (! isempty (strfind (evalc ('help dyewalk'), 'P = dyewalk (D, R, H, T, dt)')));
  assert (! isempty (strfind (evalc ('help poisdraw'), 'N = poisdraw (LAMBDA)')));

  % The same calls from the same seeds, with each build: walls near enough
  % for re-entries, rates on both sides of 36.
  function [p, c, R] = draw ()
    clear dyewalk poisdraw mtcorrelate;
    rand ('state', 3); randn ('state', 3);
    p = dyewalk (0.01, 1, 2, 20000, 1);
    c = poisdraw (single (linspace (0, 60, 3000)));
    R = mtcorrelate (double (c), [], 8, 1000);
  end
  [p1, c1, R1] = draw ();
  assert (size (p1), [3 20000]);
  assert (class (c1), 'single');
  rmpath (out);
  addpath (reference);
  assert (strcmp (which ('dyewalk'), fullfile (reference, 'dyewalk.mex')));
  [p2, c2, R2] = draw ();
  assert (isequal (p1, p2), 'dyewalk differs between the builds');
  assert (isequal (c1, c2), 'poisdraw differs between the builds');
  assert (isequal (R1, R2), 'mtcorrelate differs between the builds');
unwind_protect_cleanup
  clear dyewalk poisdraw mtcorrelate;
  if (exist (out, 'dir'))
    confirm_recursive_rmdir (false, 'local');
    rmdir (out, 's');
  end
end_unwind_protect
disp ('test_build_mex: all passed');
