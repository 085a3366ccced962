% -*- texinfo -*-
% @deftypefn {} {} velquor_save (@var{file}, @var{S})
% Saves the result @var{S} of @code{velquor_simulate} as a MAT file of
% version 7, which MATLAB, Octave and SciPy's @code{scipy.io.loadmat} read.
%
% Each field of @var{S} becomes one variable of the file: @code{Counts},
% @code{Timestamps} (a cell, one column per channel), @code{Molecule} (the
% emitter of each photon, a cell like @code{Timestamps}), @code{BinTime} and
% the record @code{Experiment}, @code{Seed}, @code{Version}, @code{Date},
% @code{Host} and @code{Options}.  A file cannot hold a function, so the
% profile's evaluator @code{Experiment.Profile.Eval} is stored as its text;
% @code{velquor_load} makes the Gaussian profiles whole again.
%
% The file is written whole or not at all: under a temporary name in
% the same folder, read back and compared with @var{S}, and only then
% renamed over @var{file}.  A full disk, a failure or a kill at any moment
% leaves @var{file} as it was (a kill may leave the temporary file, named
% @file{.NAME.XXXXXX.tmp}, beside it), and any failure is an error
% @code{velquor:velquor_save:file}.  @var{file} is the name written, as
% given: a name such as @qcode{'-append'} is a file name, not an option.
% @var{S} is checked as @code{velquor_load} checks it (its experiment
% rebuilt by the constructors, whose errors a bad value raises), so a
% record that saves also loads; fields added to @var{S} are saved too.
%
% @example
% prof = velquor_profile ('Kind', 'gaussian2d', 'W0', 0.3);
% sp = velquor_species ('D', 100, 'Count', 1, 'Brightness', 1e5);
% ex = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-5, ...
%                          'Duration', 0.01, 'Profile', prof, 'Species', sp);
% file = [tempname() '.mat'];
% velquor_save (file, velquor_simulate (ex, 'Seed', 1));
% S = velquor_load (file);
% delete (file);
% @end example
% @seealso{velquor_load, velquor_simulate}
% @end deftypefn

function velquor_save (file, S)
  me = 'velquor_save';
  if (nargin ~= 2)
    error ('velquor:velquor_save:nargin', '%s: expected FILE and S', me);
  end
  S = check_result (S, me);
  f = S.Experiment.Profile.Eval;
  if (isa (f, 'function_handle'))
    S.Experiment.Profile.Eval = func2str (f);
  end
  atomic_write (file, @(name) write_mat (name, S), @(name) same_as (name, S), me);
end

function write_mat (name, S)
  save ('-v7', name, '-struct', 'S');
end

function same_as (name, S)
  % Octave's save reports no error of the disk (a full one among them):
  % the file is read back whole and compared.
  if (~ isequaln (load ('-mat', name), S))
    error ('the file read back differs from the result (is the disk full?)');
  end
end
%!shared S
%! prof = velquor_profile ('Kind', 'gaussian2d', 'W0', 0.3);
%! sp = velquor_species ('D', 100, 'Count', 2, 'Brightness', 1e5);
%! ex = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 0.01, ...
%!                          'Profile', prof, 'Species', sp, 'Background', 1e3);
%! S = velquor_simulate (ex, 'Seed', 1, 'Output', 'both');
%!test
%! % Names that read as options of save are file names, written as given,
%! % and nothing else is left in the folder; a field added to S comes back.
%! folder = tempname ();
%! mkdir (folder);
%! here = pwd ();
%! unwind_protect
%!   cd (folder);
%!   names = {'-append', '-ascii', '-text', '-v6', '-', '-struct', '-mat', 'S'};
%!   T = S;
%!   T.Note = 'an extra field';
%!   for i = 1:numel (names)
%!     velquor_save (names{i}, T);
%!     got = setdiff ({dir(folder).name}, {'.', '..'});
%!     assert (got, sort (names(1:i)));
%!     L = velquor_load (names{i});
%!     assert (L.Counts, S.Counts);
%!     assert (L.Note, T.Note);
%!   end
%! unwind_protect_cleanup
%!   cd (here);
%!   confirm_recursive_rmdir (false, 'local');
%!   rmdir (folder, 's');
%! end_unwind_protect
%!test
%! % Names that are no file name, and records that would not load again.
%! bad = {[tempname() char(0) '.mat'], 'velquor:velquor_save:file';
%!        tempdir(), 'velquor:velquor_save:file';
%!        fullfile(tempname(), 'x.mat'), 'velquor:velquor_save:file'};
%! T = S;  T.Counts = 'abc';              bad(end+1, :) = {T, 'velquor:velquor_save:S'};
%! T = S;  T.Timestamps = 5;              bad(end+1, :) = {T, 'velquor:velquor_save:S'};
%! T = S;  T.Counts(1) = -1;              bad(end+1, :) = {T, 'velquor:velquor_save:S'};
%! T = S;  T.Note = @() 1;                bad(end+1, :) = {T, 'velquor:velquor_save:S'};
%! T = S;  T.Experiment.Species.Count = 2.5;  bad(end+1, :) = {T, 'velquor:velquor_species:Count'};
%! T = S;  T.Experiment.Radius = -1;      bad(end+1, :) = {T, 'velquor:velquor_experiment:Radius'};
%! T = S;  T.Experiment.Profile.Kind = 'mine';  bad(end+1, :) = {T, 'velquor:velquor_save:Profile'};
%! for i = 1:rows (bad)
%!   if (ischar (bad{i, 1}))
%!     args = {bad{i, 1}, S};
%!   else
%!     args = {[tempname() '.mat'], bad{i, 1}};
%!   end
%!   try
%!     velquor_save (args{:});
%!     error ('accepted case %d', i);
%!   catch err
%!     assert (strcmp (err.identifier, bad{i, 2}), 'case %d: %s', i, err.identifier);
%!   end
%!   assert (! isfile (args{1}));
%! end
