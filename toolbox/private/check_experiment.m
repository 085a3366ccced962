function ex = check_experiment (ex, caller, text)
  % An experiment as velquor_experiment makes it, rebuilt by the
  % constructors from its fields (its species and profile included), so
  % that a struct edited by hand meets their own checks and errors.  The
  % fields the constructor derives (Steps, BinTime, Channels) follow from
  % the others.  TEXT as in check_profile.  The constructors' warnings
  % about unusual values were given where the experiment was made.
  % The last experiment rebuilt, as given and as built, is kept: the same
  % value again (a caller passing on what it checked, or the same
  % experiment run again) is not rebuilt, for the rebuilding costs
  % milliseconds and gives the same again.  Values holding a function
  % handle never match (a Gaussian profile's evaluator aside, which the
  % rebuilding makes afresh from the widths), and profiles read as text
  % are not kept.
  persistent given built_last
  if (nargin < 3)
    text = false;
  end
  if (~ (isstruct (ex) && isscalar (ex) && all (isfield (ex, {'Radius', 'Length', 'Step', ...
          'Duration', 'BinSteps', 'Profile', 'Species', 'Background'}))))
    error (sprintf ('velquor:%s:ex', caller), ...
           '%s: EX must be an experiment from velquor_experiment', caller);
  end
  if (~ text && ~ isempty (given) && (same_experiment (ex, built_last) || same_experiment (ex, given)))
    ex = built_last;
    return;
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
  given = [];
  if (~ text)
    [given, built_last] = deal (ex, built);
    built_last.Profile = prof;
  end
  ex = built;
  ex.Profile = prof;
end


function same = same_experiment (a, b)
  % A and B the same value, their Gaussian profiles' evaluators aside.
  gaussian = @(p) isstruct (p) && isscalar (p) && all (isfield (p, {'Kind', 'Eval'})) ...
                  && any (strcmp (p.Kind, {'gaussian3d', 'gaussian2d'}));
  same = isstruct (a) && isscalar (a) && isfield (a, 'Profile') && gaussian (a.Profile) ...
         && gaussian (b.Profile);
  if (same)
    same = same_value (rmfield (a.Profile, 'Eval'), rmfield (b.Profile, 'Eval'));
    [a.Profile, b.Profile] = deal ([]);
    same = same && same_value (a, b);
  end
end

%!test
%! % (In the toolbox's private folder, whose functions this calls.)
%! old = cd (fullfile (fileparts (which ('velquor_simulate')), 'private'));
%! back = onCleanup (@() cd (old));
%! % A rebuilt experiment rebuilds to itself (which lets the kept one be
%! % passed on unchecked), and the same value again gives the same.
%! warning ('off', 'velquor:velquor_experiment:nearWalls', 'local');
%! g3 = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
%! g2 = velquor_profile ('Kind', 'gaussian2d', 'W0', 0.3);
%! both = [velquor_species('D', 10, 'Count', 2, 'Brightness', 1e4, 'Efficiency', 0.3), ...
%!         velquor_species('D', 50, 'Count', 1, 'Brightness', 2e4, 'Efficiency', 0.8)];
%! open = velquor_species ('D', 10, 'Concentration', 1, 'Brightness', 1e4);
%! base = {'Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 1e-3};
%! exs = {velquor_experiment(base{:}, 'Profile', g3, 'Species', open), ...
%!        velquor_experiment(base{:}, 'BinSteps', 4, 'Profile', g2, 'Species', both, 'Background', [100 200]), ...
%!        velquor_experiment(base{:}, 'Profile', g2, 'Species', open, 'Boundary', 'open')};
%! % (A Gaussian's evaluator is made afresh: compared by its text.)
%! text = @(ex) setfield (ex, 'Profile', setfield (ex.Profile, 'Eval', func2str (ex.Profile.Eval)));
%! for i = 1:numel (exs)
%!   once = check_experiment (exs{i}, 'caller');
%!   clear check_experiment
%!   assert (same_value (text (check_experiment (once, 'caller')), text (once)), 'experiment %d', i);
%!   assert (same_value (text (check_experiment (once, 'caller')), text (once)), 'experiment %d again', i);
%! end
%!error <Radius>
%! old = cd (fullfile (fileparts (which ('velquor_simulate')), 'private'));
%! back = onCleanup (@() cd (old));
%! warning ('off', 'velquor:velquor_experiment:nearWalls', 'local');
%! ex = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 1e-3, ...
%!                          'Profile', velquor_profile ('Kind', 'gaussian2d', 'W0', 0.3), ...
%!                          'Species', velquor_species ('D', 10, 'Count', 1, 'Brightness', 1e4));
%! ex = check_experiment (ex, 'caller');
%! ex.Radius = -1;                     % edited after a check: checked again
%! check_experiment (ex, 'caller');
