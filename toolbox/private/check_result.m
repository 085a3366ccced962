function S = check_result (S, caller, how)
  % A result of velquor_simulate as the simulator makes it: its experiment
  % rebuilt by the constructors (check_experiment), counts and timestamps
  % that fit it, and nothing but plain data (numbers, logicals, text, cells
  % and structs) beyond the profile's evaluator, so that a record that is
  % saved can be loaded, and nothing loaded can run.  Fields beyond the
  % result's are kept, after them.  HOW says what may come in:
  %   'made'    (default) a result in memory;
  %   'file'    a record read from a file (its profile's evaluator is
  %             text; errors are velquor:<caller>:file);
  %   'photons' any photons the analyses take: a result, checked as
  %             above, or a record in the shape of the Photon-HDF5
  %             reader's (a cell Timestamps, one vector of seconds a
  %             channel, and those of its other fields it has), which may
  %             also be made by hand; an experiment of velquor_experiment
  %             it carries is checked by the constructors.
  % Errors are velquor:<caller>:S (:file), or the constructors' own.
  if (nargin < 3)
    how = 'made';
  end
  text = strcmp (how, 'file');
  id = sprintf ('velquor:%s:S', caller);
  if (text)
    id = sprintf ('velquor:%s:file', caller);
  end
  whole = isstruct (S) && isscalar (S) && all (isfield (S, setdiff (result_fields (), {'Molecule'})));
  if (strcmp (how, 'photons') && ~ whole)
    S = check_photons (S, caller, id);
    return;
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

function S = check_photons (S, caller, id)
  % Photons in the reader's shape: each field it has of the reader's, of
  % its kind; an experiment beyond a duration through the constructors.
  % (Counts and BinTime stand in for timestamps where counts are enough.)
  if (~ (isstruct (S) && isscalar (S) && ((isfield (S, 'Timestamps') && iscell (S.Timestamps) ...
         && ~ isempty (S.Timestamps)) || all (isfield (S, {'Counts', 'BinTime'})))))
    error (id, '%s: S must be a simulation or photons (a cell Timestamps, one vector a channel)', caller);
  end
  bare = S;
  if (isfield (S, 'Experiment') && isstruct (S.Experiment) && isscalar (S.Experiment) ...
      && isfield (S.Experiment, 'Profile') && isstruct (S.Experiment.Profile) ...
      && isscalar (S.Experiment.Profile) && isfield (S.Experiment.Profile, 'Eval'))
    bare.Experiment.Profile.Eval = [];   % a profile's evaluator, checked with the experiment
  end
  if (~ plain (bare))
    error (id, '%s: S holds a function or an object, which no record of photons holds', caller);
  end
  t = {};
  if (isfield (S, 'Timestamps'))
    t = S.Timestamps;
  end
  for c = 1:numel (t)
    if (~ times (t{c}))
      error (id, '%s: S.Timestamps{%d} must be a vector of finite times', caller, c);
    end
  end
  per_photon = @(x) iscell (x) && numel (x) == numel (t) ...
                    && isequal (cellfun (@numel, x(:)'), cellfun (@numel, t(:)'));
  if (isfield (S, 'Nanotimes') && ~ (per_photon (S.Nanotimes) ...
        && all (cellfun (@(x) isnumeric (x) && isreal (x) && ~ issparse (x), S.Nanotimes))))
    error (id, '%s: S.Nanotimes must hold one time per photon, like S.Timestamps', caller);
  end
  if (isfield (S, 'Molecule') && ~ isempty (S.Molecule) && ~ (per_photon (S.Molecule) ...
        && all (cellfun (@(m) isnumeric (m) && isreal (m) && ~ issparse (m) ...
                              && all (m(:) >= 0 & m(:) == round (m(:))), S.Molecule))))
    error (id, '%s: S.Molecule must hold for each photon its molecule, or 0', caller);
  end
  for f = {'Duration', 'TimestampsUnit', 'TcspcUnit', 'AlexPeriod', 'LaserRepetitionRate', 'BinTime'}
    if (isfield (S, f{1}) && ~ positive (S.(f{1})))
      error (id, '%s: S.%s must be a positive number', caller, f{1});
    end
  end
  if (isfield (S, 'TcspcBins') && ~ (positive (S.TcspcBins) && S.TcspcBins == round (S.TcspcBins)))
    error (id, '%s: S.TcspcBins must be a whole positive number', caller);
  end
  if (isfield (S, 'AlexOffset') && ~ (real_scalar (S.AlexOffset) && isfinite (S.AlexOffset)))
    error (id, '%s: S.AlexOffset must be a finite number of seconds', caller);
  end
  if (isfield (S, 'ExcitationPeriods') && ~ (numbers (S.ExcitationPeriods) ...
        && columns (S.ExcitationPeriods) == 2 && all (isfinite (S.ExcitationPeriods(:)))))
    error (id, '%s: S.ExcitationPeriods must hold one row [start stop] per laser', caller);
  end
  if (isfield (S, 'Counts') && ~ (numbers (S.Counts) && ismatrix (S.Counts) ...
        && all (S.Counts(:) >= 0 & S.Counts(:) == round (S.Counts(:)))))
    error (id, '%s: S.Counts must be whole non-negative counts', caller);
  end
  for f = {'MeasurementType', 'Version', 'Description'}
    if (isfield (S, f{1}) && ~ (ischar (S.(f{1})) && (isrow (S.(f{1})) || isempty (S.(f{1})))))
      error (id, '%s: S.%s must be text', caller, f{1});
    end
  end
  if (isfield (S, 'Experiment'))
    ex = S.Experiment;
    if (~ (isstruct (ex) && isscalar (ex)))
      error (id, '%s: S.Experiment must be an experiment, or a struct of its Duration', caller);
    end
    % An experiment of velquor_experiment is rebuilt; a record of fewer
    % fields (a file's, its duration) is kept as it is.
    made = {'Radius', 'Length', 'Step', 'Duration', 'BinSteps', 'Profile', 'Species', 'Background'};
    if (all (isfield (ex, made)))
      S.Experiment = check_experiment (ex, caller);
    elseif (isfield (ex, 'Duration') && ~ positive (ex.Duration))
      error (id, '%s: S.Experiment.Duration must be a positive number', caller);
    end
  end
end

function ok = numbers (x)
  ok = isnumeric (x) && isreal (x) && ~ issparse (x);
end

function ok = real_scalar (x)
  ok = numbers (x) && isscalar (x);
end

function ok = positive (x)
  ok = real_scalar (x) && x > 0 && isfinite (x);
end

function ok = times (x)
  ok = numbers (x) && (isvector (x) || isempty (x)) && all (isfinite (x(:)));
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
