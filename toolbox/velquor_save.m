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
  if (~ (ischar (file) && isrow (file)))
    error ('velquor:velquor_save:file', '%s: FILE must be a file name', me);
  end
  % A result made before the emitters were recorded has no Molecule.
  needed = setdiff (result_fields (), {'Molecule'});
  if (~ (isstruct (S) && isscalar (S) && all (isfield (S, needed))))
    error ('velquor:velquor_save:S', '%s: S must be a result of velquor_simulate', me);
  end
  f = S.Experiment.Profile.Eval;
  if (isa (f, 'function_handle'))
    S.Experiment.Profile.Eval = func2str (f);
  end
  save ('-v7', file, '-struct', 'S');
end
