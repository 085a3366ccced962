% -*- texinfo -*-
% @deftypefn {} {@var{S} =} velquor_load (@var{file})
% Reads a result saved by @code{velquor_save}.
%
% The Gaussian profiles come back whole, with their evaluator.  A custom
% profile keeps its evaluator as the text it was saved as: a file's text
% is never turned into a function that could run, so make it one with
% @code{str2func} if you trust the file (values captured from the
% workspace when the function was made are not in the file).
%
% @example
% prof = velquor_profile ('Kind', 'gaussian2d', 'W0', 0.3);
% sp = velquor_species ('D', 100, 'Count', 1, 'Brightness', 1e5);
% ex = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-5, ...
%                          'Duration', 0.01, 'Profile', prof, 'Species', sp);
% file = [tempname() '.mat'];
% velquor_save (file, velquor_simulate (ex, 'Seed', 1));
% S = velquor_load (file);
% sum (S.Counts)
% delete (file);
% @end example
% @seealso{velquor_save, velquor_simulate}
% @end deftypefn

function S = velquor_load (file)
  me = 'velquor_load';
  if (nargin ~= 1 || ~ (ischar (file) && isrow (file)))
    error ('velquor:velquor_load:file', '%s: expected a file name', me);
  end
  if (~ exist (file, 'file'))
    error ('velquor:velquor_load:file', '%s: no file ''%s''', me, file);
  end
  try
    S = load ('-mat', file);
  catch err
    error ('velquor:velquor_load:file', '%s: ''%s'' is no MAT file (%s)', me, file, err.message);
  end
  names = result_fields ();
  if (isstruct (S) && ~ isfield (S, 'Molecule'))
    S.Molecule = {};               % saved before the emitters were recorded
  end
  if (~ all (isfield (S, names)) || ~ (isstruct (S.Experiment) && isfield (S.Experiment, 'Profile')))
    error ('velquor:velquor_load:file', '%s: ''%s'' holds no result of velquor_simulate', me, file);
  end
  S = orderfields (S, names);
  prof = S.Experiment.Profile;
  switch (prof.Kind)
    case 'gaussian3d'
      S.Experiment.Profile = velquor_profile ('Kind', 'gaussian3d', 'W0', prof.W0, 'Z0', prof.Z0);
    case 'gaussian2d'
      S.Experiment.Profile = velquor_profile ('Kind', 'gaussian2d', 'W0', prof.W0);
  end
end

%!shared S, file
%! prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.3, 'Z0', 0.9);
%! sp = [velquor_species('D', 300, 'Count', 1, 'Brightness', 2e5, 'Efficiency', 0.4), ...
%!       velquor_species('D', 30, 'Count', 1, 'Brightness', 1e5)];
%! ex = velquor_experiment ('Radius', 0.7, 'Length', 2, 'Step', 1e-5, 'Duration', 0.05, ...
%!                          'BinSteps', 5, 'Profile', prof, 'Species', sp, 'Background', [800 400]);
%! S = velquor_simulate (ex, 'Seed', 7, 'Output', 'both');
%! file = [tempname() '.mat'];
%!test
%! % Everything comes back, the profile's evaluator included, from a file
%! % of MAT version 7: the MATLAB 5 header, then compressed elements.
%! velquor_save (file, S);
%! unwind_protect
%!   fid = fopen (file, 'r');
%!   head = fread (fid, 132, '*uint8')';
%!   fclose (fid);
%!   T = velquor_load (file);
%! unwind_protect_cleanup
%!   delete (file);
%! end_unwind_protect
%! assert (char (head(1:19)), 'MATLAB 5.0 MAT-file');
%! assert (typecast (head(129:132), 'uint32'), uint32 (15));     % miCOMPRESSED
%! assert (fieldnames (T), fieldnames (S));
%! for f = {'Counts', 'Timestamps', 'Molecule', 'BinTime', 'Seed', 'Version', 'Date', 'Host', 'Options'}
%!   assert (T.(f{1}), S.(f{1}));
%! end
%! assert (T.Experiment.Species, S.Experiment.Species);
%! assert (T.Experiment.Profile.Eval (0.1, 0.2, 0.3), S.Experiment.Profile.Eval (0.1, 0.2, 0.3));
%! assert (rmfield (T.Experiment, 'Profile'), rmfield (S.Experiment, 'Profile'));
%!test
%! % A custom profile keeps its text, which no later call runs.
%! C = S;
%! C.Experiment.Profile = velquor_profile ('Kind', 'custom', 'Function', @(x, y, z) exp (-x.^2 - y.^2 - z.^2));
%! velquor_save (file, C);
%! unwind_protect
%!   T = velquor_load (file);
%! unwind_protect_cleanup
%!   delete (file);
%! end_unwind_protect
%! assert (T.Experiment.Profile.Eval, func2str (C.Experiment.Profile.Eval));
%! assert (T.Experiment.Profile.Kind, 'custom');
%!test
%! other = [tempname() '.mat'];
%! x = 1;
%! save ('-v7', other, 'x');
%! unwind_protect
%!   try
%!     velquor_load (other);
%!     error ('accepted');
%!   catch err
%!     assert (err.identifier, 'velquor:velquor_load:file');
%!   end
%! unwind_protect_cleanup
%!   delete (other);
%! end_unwind_protect
%!error <velquor_load: no file> velquor_load ('/nonexistent/velquor.mat')
%!error <velquor_save: S must be> velquor_save ('x.mat', struct ())
%!error <velquor_save: FILE> velquor_save (3, S)
