function S = check_result (S, caller, text)
  % A result of velquor_simulate as the simulator makes it: its experiment
  % rebuilt by the constructors (check_experiment; TEXT as there), counts
  % and timestamps that fit it, and nothing but plain data (numbers,
  % logicals, text, cells and structs) beyond the profile's evaluator, so
  % that a record that is saved can be loaded, and nothing loaded can run.
  % Fields beyond the result's are kept, after them.  Errors are
  % velquor:<caller>:S (velquor:<caller>:file for a record read from a
  % file, TEXT true), or the constructors' own.
  if (nargin < 3)
    text = false;
  end
  id = sprintf ('velquor:%s:S', caller);
  if (text)
    id = sprintf ('velquor:%s:file', caller);
  end
  names = result_fields ();
  if (isstruct (S) && isscalar (S) && ~ isfield (S, 'Molecule'))
    S.Molecule = {};               % made before the emitters were recorded
  end
  if (~ (isstruct (S) && isscalar (S) && all (isfield (S, names))))
    error (id, '%s: S must be a result of velquor_simulate', caller);
  end
  extra = setdiff (fieldnames (S), names, 'stable');
  S = orderfields (S, [names; extra]);
  bare = S.Experiment;
  if (~ text && isstruct (bare) && isscalar (bare) && isfield (bare, 'Profile') ...
      && isstruct (bare.Profile) && isscalar (bare.Profile) && isfield (bare.Profile, 'Eval'))
    bare.Profile.Eval = [];          % a file keeps it as text, so there it is checked too
  end
  rest = rmfield (S, 'Experiment');
  if (~ (plain (rest) && plain (bare)))
    error (id, '%s: S holds a function or an object, which no result holds', caller);
  end
  ex = check_experiment (S.Experiment, caller, text);
  S.Experiment = ex;
  bins = ex.Steps / ex.BinSteps;
  n = S.Counts;
  if (~ (isnumeric (n) && isreal (n) && ~ issparse (n) && isequal (size (n), [bins, ex.Channels]) ...
         && all (n(:) >= 0 & n(:) == round (n(:)) & isfinite (n(:)))))
    error (id, '%s: S.Counts must be %d x %d whole non-negative counts', caller, bins, ex.Channels);
  end
  t = S.Timestamps;
  last = max (ex.Duration, ex.Steps * ex.Step) * (1 + 1e-12);
  if (~ (iscell (t) && numel (t) == ex.Channels ...
         && all (cellfun (@(c) isnumeric (c) && isreal (c) && ~ issparse (c) ...
                          && (iscolumn (c) || isempty (c)) && all (c >= 0 & c <= last), t))))
    error (id, '%s: S.Timestamps must hold a column of times from 0 to the duration per channel', caller);
  end
  M = S.Molecule;
  total = sum ([ex.Species.Count]);
  if (~ (iscell (M) && (isempty (M) || (numel (M) == ex.Channels ...
         && isequal (cellfun (@numel, M(:)'), cellfun (@numel, t(:)')) ...
         && all (cellfun (@(m) isnumeric (m) && isreal (m) && all (m(:) >= 0 & m(:) <= total ...
                                                                   & m(:) == round (m(:))), M))))))
    error (id, '%s: S.Molecule must hold for each photon its molecule, 1 to %d, or 0', caller, total);
  end
  if (~ (isnumeric (S.BinTime) && isscalar (S.BinTime) && abs (S.BinTime - ex.BinTime) <= 1e-12 * ex.BinTime))
    error (id, '%s: S.BinTime must be the experiment''s bin time', caller);
  end
  if (~ (isnumeric (S.Seed) && isreal (S.Seed) && isscalar (S.Seed) && S.Seed >= 0 && S.Seed < 2^32 ...
         && S.Seed == round (S.Seed)))
    error (id, '%s: S.Seed must be a whole number from 0 to 2^32-1', caller);
  end
  for f = {'Version', 'Date', 'Host'}
    if (~ (ischar (S.(f{1})) && (isrow (S.(f{1})) || isempty (S.(f{1})))))
      error (id, '%s: S.%s must be text', caller, f{1});
    end
  end
  if (~ (isstruct (S.Options) && isscalar (S.Options)))
    error (id, '%s: S.Options must be a struct', caller);
  end
end

function ok = plain (x)
  % Numbers, logicals, text, and cells and structs of them only.
  if (isnumeric (x) || islogical (x) || ischar (x))
    ok = true;
  elseif (iscell (x))
    ok = all (cellfun (@plain, x(:)));
  elseif (isstruct (x))
    c = struct2cell (x);
    ok = all (cellfun (@plain, c(:)));
  else
    ok = false;
  end
end
