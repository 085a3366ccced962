% -*- texinfo -*-
% @deftypefn  {} {@var{S} =} velquor_simulate (@var{ex})
% @deftypefnx {} {@var{S} =} velquor_simulate (@var{ex}, @var{name}, @var{value}, @dots{})
% Simulates the experiment @var{ex} (from @code{velquor_experiment}): the
% molecules' walks, their photons in each channel, and the background.
%
% Each molecule walks in a cylinder of its own with @code{dyewalk}; its
% rate at each step is B*W(position), split (1-E)*B*W to the donor and
% E*B*W to the acceptor when the experiment has two channels; each
% channel adds its background rate.  The counts of a bin are Poisson with
% the expectation summed over molecules and steps.  Memory does not grow
% with the duration beyond the result's own size: the walks run in pieces.
%
% Options:
% @table @code
% @item 'Seed'
% A whole number from 0 to 2^32-1 that fixes every result (default: taken
% from the clock, and kept in @code{S.Seed}).  Molecule m walks with
% @code{velquor_seed (seed, m)}, the photons are drawn with
% @code{velquor_seed (seed, 0)}, so the result does not depend on how the
% molecules are shared among processes.  The host's @code{rand} and
% @code{randn} states are put back afterwards.
% @item 'Output'
% @code{'counts'} (default), @code{'timestamps'} or @code{'both'}.
% @code{S.Counts} is always filled.
% @item 'Workers'
% n local processes (@code{parcellfun} of the @code{parallel} package);
% the result is the same as with one (default 1).
% @item 'Cluster'
% connections from @code{pconnect}: the molecules are shared out with
% @code{netcellfun}; the servers need this package on their path.  Same
% result again.
% @item 'Progress'
% @code{true}, @code{false} or @code{'auto'} (default: a text bar with the
% time left when the work should take more than a few seconds).
% @item 'Normals'
% @code{'double'} or @code{'host'}.  With @code{'double'} (the default in
% Octave) a @code{randn} of this package shadows the host's while the
% walks and draws run, so that the calls of @code{randn (..., 'single')}
% get double normals rounded to single; it is taken off the path again on
% return and on error.  Octave 7.3's single @code{randn} is biased (mean
% -0.004, variance 1.006), enough to shift a walk's occupancy by percents;
% @code{velquor_check_host} measures the host's.
% @item 'Counts'
% @code{'exact'} (default): exact Poisson counts at any rate, a rate of
% 32 or more drawn as a sum of parts below 32.  @code{'design'}:
% @code{poisdraw} as it is, whose normal approximation from 36 on gives
% counts half a count low on average.
% @end table
%
% @var{S} holds @code{Counts} (bins x channels, double; bin b covers the
% steps (b-1)k+1 to bk; column 1 the donor, 2 the acceptor),
% @code{Timestamps} (a cell of one sorted column of photon times in
% seconds per channel; a photon of step j lies in ((j-1)dt, j dt]; empty
% with @code{'counts'}), @code{BinTime}, and for the record
% @code{Experiment}, @code{Seed}, @code{Version}, @code{Date}, @code{Host}
% and @code{Options}.
%
% @example
% prof = velquor_profile ('gaussian3d', 0.25, 0.75);
% sp = velquor_species ('D', 400, 'Count', 2, 'Brightness', 3e5);
% ex = velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', 4e-6, ...
%                          'Duration', 0.1, 'Profile', prof, 'Species', sp);
% S = velquor_simulate (ex, 'Seed', 1, 'Output', 'both');
% mean (S.Counts)                  % photons per 4-us bin
% numel (S.Timestamps@{1@})         % = sum (S.Counts)
% @end example
% @seealso{velquor_experiment, velquor_seed, velquor_save, velquor_check_host}
% @end deftypefn

function S = velquor_simulate (ex, varargin)
  me = 'velquor_simulate';
  if (nargin < 1 || ~ (isstruct (ex) && isscalar (ex) && all (isfield (ex, ...
        {'Radius', 'Length', 'Step', 'Duration', 'BinSteps', 'Profile', 'Species', 'Background'}))))
    error ('velquor:velquor_simulate:ex', '%s: expected an experiment from velquor_experiment', me);
  end
  % Checked again, so that a struct edited by hand cannot get further.
  ex = velquor_experiment ('Radius', ex.Radius, 'Length', ex.Length, 'Step', ex.Step, ...
                           'Duration', ex.Duration, 'BinSteps', ex.BinSteps, ...
                           'Profile', ex.Profile, 'Species', ex.Species, ...
                           'Background', ex.Background);
  opt = parse_options (me, struct ('Seed', [], 'Output', 'counts', 'Workers', 1, ...
                                   'Cluster', [], 'Progress', 'auto', ...
                                   'Normals', default_normals (), 'Counts', 'exact'), varargin);
  if (isempty (opt.Seed))
    opt.Seed = mod (round (rem (now (), 1) * 86400e6), 2^32);
  end
  require (opt.Seed, 'Seed', {'numeric'}, {'real', 'scalar', 'integer', '>=', 0, '<', 2^32}, me);
  opt.Seed = double (opt.Seed);
  opt.Output = choice (opt.Output, 'Output', {'counts', 'timestamps', 'both'});
  opt.Normals = choice (opt.Normals, 'Normals', {'double', 'host'});
  opt.Counts = choice (opt.Counts, 'Counts', {'exact', 'design'});
  require (opt.Workers, 'Workers', {'numeric'}, {'real', 'scalar', 'integer', '>=', 1}, me);
  opt.Workers = double (opt.Workers);
  if (~ isempty (opt.Cluster) && (opt.Workers > 1 || ~ isa (opt.Cluster, 'pconnections')))
    error ('velquor:velquor_simulate:Cluster', ...
           '%s: ''Cluster'' must be connections from pconnect, without ''Workers''', me);
  end
  lit = lit_molecules (ex);
  if (ischar (opt.Progress) && strcmpi (opt.Progress, 'auto'))
    show = numel (lit) * ex.Steps > 5e7;
  elseif ((islogical (opt.Progress) || isnumeric (opt.Progress)) && isscalar (opt.Progress) ...
          && ~ isnan (opt.Progress))
    show = logical (opt.Progress);
  else
    error ('velquor:velquor_simulate:Progress', '%s: ''Progress'' must be true, false or ''auto''', me);
  end

  % From here on the host's generators are ours; they are put back however
  % the call ends, and so is the path.
  state = {rand('state'), randn('state')};
  restore = onCleanup (@() put_state (state));
  guard = double_normals (strcmp (opt.Normals, 'double'));
  stamps = ~ strcmp (opt.Output, 'counts');
  work = {'Normals', opt.Normals, 'Counts', opt.Counts, 'Timestamps', stamps};
  [counts, times] = molecules (ex, lit, opt, work, show);
  [bg, bgtimes] = background (ex, opt, stamps);
  counts = counts + bg;
  for c = 1:ex.Channels
    times{c} = sort ([times{c}; bgtimes{c}]);
  end

  if (~ isempty (opt.Cluster))
    opt.Cluster = numel (opt.Cluster);       % the record keeps how many
  end
  S = struct ('Counts', counts, 'Timestamps', {times}, 'BinTime', ex.BinTime, ...
              'Experiment', ex, 'Seed', opt.Seed, 'Version', package_version (), ...
              'Date', datestr (now (), 'yyyy-mm-ddTHH:MM:SS'), 'Host', host_name (), ...
              'Options', opt);
end

function v = choice (v, name, allowed)
  if (~ (ischar (v) && any (strcmpi (v, allowed))))
    error (sprintf ('velquor:velquor_simulate:%s', name), ...
           'velquor_simulate: ''%s'' must be one of ''%s''', name, strjoin (allowed, ''', '''));
  end
  v = lower (v);
end

function put_state (state)
  rand ('state', state{1});
  randn ('state', state{2});
end

function m = lit_molecules (ex)
  % The molecules that give photons; a dark species is not walked.
  B = repelem ([ex.Species.Brightness], [ex.Species.Count]);
  m = find (B > 0);
end

function [counts, times] = molecules (ex, lit, opt, work, show)
  % The molecules' photons, in one process or shared out in round-robin
  % groups; counts are whole numbers and the times are sorted afterwards,
  % so any split gives the same result.
  one = @(g) velquor_molecules (ex, g, opt.Seed, work{:});
  if (isempty (opt.Cluster))
    n = min (opt.Workers, numel (lit));
  else
    n = min (numel (lit), 8 * numel (opt.Cluster));
  end
  if (n <= 1)
    if (show)
      progress_bar (numel (lit) * ex.Steps);
      finish = onCleanup (@() progress_bar ([]));
      [counts, times] = velquor_molecules (ex, lit, opt.Seed, work{:}, 'Progress', @progress_bar);
    else
      [counts, times] = one (lit);
    end
    return;
  end
  groups = arrayfun (@(i) lit(i:n:end), 1:n, 'UniformOutput', false);
  if (isempty (opt.Cluster))
    unload = load_parallel ();
    [parts, stamps] = parcellfun (n, one, groups, 'UniformOutput', false, ...
                                  'VerboseLevel', double (show));
  else
    [parts, stamps] = netcellfun (opt.Cluster, one, groups, 'UniformOutput', false);
  end
  counts = parts{1};
  for i = 2:n
    counts = counts + parts{i};
  end
  stamps = vertcat (stamps{:});
  times = cell (1, ex.Channels);
  for c = 1:ex.Channels
    times{c} = vertcat (zeros (0, 1), stamps{:, c});
  end
end

function guard = load_parallel ()
  % pkg load parallel for the call's duration, if it was not loaded.
  list = pkg ('list');
  loaded = cellfun (@(p) strcmp (p.name, 'parallel') && p.loaded, list);
  guard = [];
  if (~ any (loaded))
    pkg ('load', 'parallel');
    guard = onCleanup (@() pkg ('unload', 'parallel'));
  end
end

function [counts, times] = background (ex, opt, stamps)
  % Background counts of each channel from stream 0, in pieces of bins,
  % at a uniform time within their bin.
  k = ex.BinSteps;
  bins = ex.Steps / k;
  counts = zeros (bins, ex.Channels);
  times = repmat ({zeros(0, 1)}, 1, ex.Channels);
  if (all (ex.Background == 0))
    return;
  end
  velquor_seed (opt.Seed, 0);
  place = placement_stream (opt.Seed, 0);
  piece = 2^17;
  for a = 1:piece:bins
    r = (a:min (bins, a + piece - 1))';
    for c = 1:ex.Channels
      counts(r, c) = poisson_counts (repmat (ex.Background(c) * ex.BinTime, numel (r), 1), opt.Counts);
    end
    if (stamps)
      [t, place] = photon_times (place, (a - 1) * k, ex.Step, @() steps_in_bins (counts(r, :), [], k));
      for c = 1:ex.Channels
        times{c} = [times{c}; t{c}];
      end
    end
  end
end

function h = host_name ()
  if (exist ('OCTAVE_VERSION', 'builtin'))
    h = sprintf ('Octave %s %s', OCTAVE_VERSION (), computer ());
  else
    h = sprintf ('MATLAB %s %s', version (), computer ());
  end
end
