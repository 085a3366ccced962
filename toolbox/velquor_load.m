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
  S = check_result (S, me, 'file');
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
%!test
%! % A variable added to a good file (save -append) comes back after the
%! % result's fields.
%! velquor_save (file, S);
%! unwind_protect
%!   note = 'added later';
%!   save ('-append', '-v7', file, 'note');
%!   T = velquor_load (file);
%! unwind_protect_cleanup
%!   delete (file);
%! end_unwind_protect
%! assert (T.note, note);
%! assert (T.Counts, S.Counts);
%!error <velquor_load: no file> velquor_load ('/nonexistent/velquor.mat')
%!error <velquor_save: S must be> velquor_save ('x.mat', struct ())
%!error <velquor_save: FILE> velquor_save (3, S)
%!function b = mat_element (type, data)
%!  % One data element of a MAT file of version 5: tag, bytes, padding to 8.
%!  data = reshape (data, 1, []);
%!  b = [typecast(uint32([type numel(data)]), 'uint8'), data, zeros(1, mod (-numel (data), 8), 'uint8')];
%!endfunction
%!function b = mat_array (class, dims, body, name)
%!  inner = [mat_element(6, typecast (uint32 ([class 0]), 'uint8')), ...
%!           mat_element(5, typecast (int32 (dims), 'uint8')), mat_element(1, uint8 (name)), body];
%!  b = [typecast(uint32([14 numel(inner)]), 'uint8'), inner];
%!endfunction
%!function b = mat_value (v, name)
%!  % A MAT element of V, written by hand, as a file from anywhere may hold
%!  % it: a struct with the one field FunctionFile becomes a function
%!  % handle (class 16) to the function of that file.
%!  if (ischar (v))
%!    b = mat_array (4, size (v), mat_element (4, typecast (uint16 (v(:)'), 'uint8')), name);
%!  elseif (isnumeric (v) || islogical (v))
%!    b = mat_array (6, size (v), mat_element (9, typecast (double (v(:)'), 'uint8')), name);
%!  elseif (iscell (v))
%!    body = cellfun (@(c) mat_value (c, ''), v(:)', 'UniformOutput', false);
%!    b = mat_array (1, size (v), [uint8([]), body{:}], name);
%!  elseif (isequal (fieldnames (v), {'FunctionFile'}))
%!    [~, fname] = fileparts (v.FunctionFile);
%!    inner = struct ('function_handle', struct ('function', fname, 'type', 'simple', 'file', v.FunctionFile), ...
%!                    'matlabroot', '/elsewhere');
%!    b = mat_array (16, [1 1], mat_value (inner, ''), name);
%!  else
%!    names = fieldnames (v);
%!    text = zeros (32, numel (names), 'uint8');
%!    for i = 1:numel (names)
%!      text(1:numel (names{i}), i) = names{i};
%!    end
%!    % The longest name's length, as a small data element (4 bytes, 5 = int32).
%!    body = [typecast(uint32([4 * 65536 + 5, 32]), 'uint8'), mat_element(1, text(:)')];
%!    for j = 1:numel (v)
%!      for i = 1:numel (names)
%!        body = [body, mat_value(v(j).(names{i}), '')];
%!      end
%!    end
%!    b = mat_array (2, size (v), body, name);
%!  end
%!endfunction
%!function write_mat_by_hand (file, S)
%!  head = repmat (uint8 (' '), 1, 116);
%!  head(1:19) = 'MATLAB 5.0 MAT-file';
%!  fid = fopen (file, 'w');
%!  fwrite (fid, [head, zeros(1, 8, 'uint8'), typecast(uint16(256), 'uint8'), uint8('IM')]);
%!  for f = fieldnames (S)'
%!    fwrite (fid, mat_value (S.(f{1}), f{1}));
%!  end
%!  fclose (fid);
%!endfunction
%!test
%! % A crafted file whose profile, or any other field, is a function handle
%! % to a file of code: Octave's own load makes it live, velquor_load refuses
%! % the file, and the code never runs, however the record is used.
%! folder = tempname ();
%! mkdir (folder);
%! unwind_protect
%!   ran = fullfile (folder, 'ran');
%!   code = fullfile (folder, 'planted.m');
%!   fid = fopen (code, 'w');
%!   fprintf (fid, 'function w = planted (x, y, z)\n  fclose (fopen (''%s'', ''w''));\n  w = 0 * x;\nend\n', ran);
%!   fclose (fid);
%!   planted = struct ('FunctionFile', code);
%!   plain = S;
%!   plain.Experiment.Profile.Eval = 'text';
%!   plain.Options.Progress = 0;
%!   cases = {};
%!   for kind = {'custom', 'mine', 'gaussian3d'}
%!     C = plain;
%!     C.Experiment.Profile.Kind = kind{1};
%!     C.Experiment.Profile.Eval = planted;
%!     cases{end+1} = C;
%!   end
%!   C = plain;
%!   C.Options.Progress = planted;
%!   cases{end+1} = C;
%!   C = plain;
%!   C.Timestamps{2} = planted;
%!   cases{end+1} = C;
%!   for i = 1:numel (cases)
%!     write_mat_by_hand (file, cases{i});
%!     raw = load (file);
%!     if (i <= 3)
%!       assert (isa (raw.Experiment.Profile.Eval, 'function_handle'));     % live in Octave's load
%!     end
%!     try
%!       T = velquor_load (file);
%!       velquor_simulate (T.Experiment, 'Seed', 1);
%!       error ('case %d: accepted', i);
%!     catch err
%!       assert (strcmp (err.identifier, 'velquor:velquor_load:file'), 'case %d: %s', i, err.message);
%!     end
%!     assert (! isfile (ran), 'case %d: the planted code ran', i);
%!   end
%!   % The same file with plain values loads (the writer above is sound).
%!   write_mat_by_hand (file, plain);
%!   assert (velquor_load (file).Counts, S.Counts);
%! unwind_protect_cleanup
%!   if (isfile (file))
%!     delete (file);
%!   end
%!   confirm_recursive_rmdir (false, 'local');
%!   rmdir (folder, 's');
%! end_unwind_protect
