% -*- texinfo -*-
% @deftypefn {} {@var{S} =} velquor_load (@var{file})
% Reads a result saved by @code{velquor_save}.
%
% The Gaussian profiles come back whole, with their evaluator.  A custom
% profile keeps its evaluator as the text it was saved as: nothing read
% from a file is ever made a function that could run, so make it one with
% @code{str2func} if you trust the file (values captured from the
% workspace when the function was made are not in the file).
%
% The record is checked as @code{velquor_simulate} checks its arguments:
% the experiment is rebuilt by @code{velquor_experiment},
% @code{velquor_species} and @code{velquor_profile}, whose errors a bad
% value raises, and the counts and timestamps must fit it.  A file that
% holds a function handle or an object anywhere, or a profile of an
% unknown kind, is refused (@code{velquor:velquor_load:S}).  Variables
% beyond the result's (as @code{save -append} adds) come after its fields.
%
% @example
% prof = velquor_profile ('gaussian2d', 0.3);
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
  if (any (file == char (0)) || ~ isfile (file))
    error ('velquor:velquor_load:file', '%s: no file ''%s''', me, file);
  end
  name = file;
  if (name(1) == '-')
    name = ['.' filesep name];        % a file name, not an option of load
  end
  try
    S = load ('-mat', name);
  catch err
    error ('velquor:velquor_load:file', '%s: ''%s'' is no MAT file (%s)', me, file, err.message);
  end
  % Rebuilt by the constructors and checked as velquor_save checks; a
  % file that holds a function, an object or an unknown profile is refused.
  S = check_result (S, me, true);
end

%!shared S, file
%! prof = velquor_profile ('gaussian3d', 0.3, 0.9);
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
%! for f = {'Counts', 'Timestamps', 'BinTime', 'Seed', 'Version', 'Date', 'Host', 'Options'}
%!   assert (T.(f{1}), S.(f{1}));
%! end
%! assert (T.Experiment.Species, S.Experiment.Species);
%! assert (T.Experiment.Profile.Eval (0.1, 0.2, 0.3), S.Experiment.Profile.Eval (0.1, 0.2, 0.3));
%! assert (rmfield (T.Experiment, 'Profile'), rmfield (S.Experiment, 'Profile'));
%!test
%! % A custom profile keeps its text, which no later call runs.
%! C = S;
%! C.Experiment.Profile = velquor_profile (@(x, y, z) exp (-x.^2 - y.^2 - z.^2));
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
