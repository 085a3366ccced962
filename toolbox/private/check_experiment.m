function ex = check_experiment (ex, caller, text)
  % An experiment as velquor_experiment makes it, rebuilt by the
  % constructors from its fields (its species and profile included), so
  % that a struct edited by hand meets their own checks and errors.  The
  % fields the constructor derives (Steps, BinTime, Channels) follow from
  % the others.  TEXT as in check_profile.  The constructors' warnings
  % about unusual values were given where the experiment was made.
  if (nargin < 3)
    text = false;
  end
  if (~ (isstruct (ex) && isscalar (ex) && all (isfield (ex, {'Radius', 'Length', 'Step', ...
          'Duration', 'BinSteps', 'Profile', 'Species', 'Background'}))))
    error (sprintf ('velquor:%s:ex', caller), ...
           '%s: EX must be an experiment from velquor_experiment', caller);
  end
  hush = quiet_door ();
  prof = check_profile (ex.Profile, caller, text);
  ex.Species = check_species (ex.Species, caller);
  args = {};
  for name = setdiff (fieldnames (ex)', {'Steps', 'BinTime', 'Channels'}, 'stable')
    args(end+1:end+2) = {name{1}, ex.(name{1})};
  end
  % velquor_experiment wants an evaluator: for a profile kept as text it
  % checks a stand-in, and the text is put back.
  at = 2 * find (strcmp (args(1:2:end), 'Profile'));
  args{at} = prof;
  if (ischar (prof.Eval))
    args{at} = velquor_profile ('Kind', 'custom', 'Function', @(x, y, z) x);
  end
  try
    built = velquor_experiment (args{:});
  catch err
    if (~ strcmp (err.identifier, 'velquor:velquor_experiment:options'))
      rethrow (err);
    end
    % Fields the constructor does not take (such as a later option set by
    % hand) are checked by those who read them, and kept.
    base = {'Radius', 'Length', 'Step', 'Duration', 'BinSteps', 'Profile', 'Species', 'Background'};
    keep = ismember (args(1:2:end), base);
    pairs = reshape (args, 2, []);
    built = velquor_experiment (pairs{:, keep});
    for f = pairs(1, ~ keep)
      built.(f{1}) = ex.(f{1});
    end
  end
  ex = built;
  ex.Profile = prof;
end
