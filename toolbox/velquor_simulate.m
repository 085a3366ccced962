% -*- texinfo -*-
% @deftypefn  {} {@var{S} =} velquor_simulate (@var{ex})
% @deftypefnx {} {@var{S} =} velquor_simulate (@var{ex}, @var{name}, @var{value}, @dots{})
% Simulates the experiment @var{ex} (from @code{velquor_experiment}): the
% molecules' walks, their photons in each channel, and the background.
%
% Each molecule walks in a cylinder of its own; its photons are a
% Poisson process of rate B*W(position) over each step, split (1-E) to the
% donor and E to the acceptor when the experiment has two channels; each
% channel adds its background rate.  The counts of a bin are Poisson with
% the expectation summed over the molecules and the bin's steps.  The
% walks run in pieces, so memory holds the result and a bounded working
% set, whatever the duration.
%
% Two engines do this.  @qcode{'native'} (the default) is
% @code{photonsim}, in C++ on threads of its own: every random number
% from Philox streams keyed by the seed, the molecule and the block of
% steps, the photons drawn exactly and their times exact within their
% step, and the open volume of species given a concentration
% (docs/engine.md).  @qcode{'host'} walks with @code{dyewalk} and draws
% with @code{poisdraw}, every number from the host's @code{rand} and
% @code{randn}, in pieces of about 131072 steps (a bin longer than a
% piece makes the piece one bin long).  Both follow the same physics;
% their results differ in their random numbers.
%
% Options:
% @table @code
% @item Engine
% @qcode{'native'} (default) or @qcode{'host'}.
% @item Threads
% The native engine's threads in each process (default: the machine's
% cores, shared out among @qcode{'Workers'}); the result is the same for
% any number.
% @item ProfileGrid
% Points per axis at which the native engine samples a custom profile
% (default 65), as in @code{velquor_molecules}.
% @item Seed
% A whole number from 0 to 2^32-1 that fixes every result (default: taken
% from the clock, and kept in @code{S.Seed}).  Molecule m walks and draws
% its photons from @code{velquor_seed (seed, m)}, the background from
% @code{velquor_seed (seed, 0)}, so the result does not depend on how the
% molecules are shared among processes or on what ran before.  Reseeding
% clears @code{dyewalk} and @code{poisdraw}, which drops the samples left
% in their pools; the states of the host's @code{rand} and @code{randn}
% are put back when the call ends.
% @item Output
% @qcode{'counts'} (default), @qcode{'timestamps'} or @qcode{'both'}.
% @code{S.Counts} is always filled, and is the same whichever is chosen:
% the times are drawn from generators of their own.
% @item Workers
% n local processes (@code{parcellfun} of the @code{parallel} package,
% which is loaded for the call and unloaded after it); the result is the
% same as with one process (default 1).  Each worker's counts come back
% whole, so the call holds about n+1 results at its peak.  The workers
% are ended when the call ends, however it ends; an interrupt (Ctrl-C)
% ends them at once and is raised again, so that no @code{try}/@code{catch}
% takes it, and a worker whose parent is killed ends itself after its
% current piece.
% @item Cluster
% Connections from @code{pconnect}: groups of molecules are shared out
% to the servers, a group per local job of each at a time, each
% simulated by @code{velquor_molecules}, so the result is the same
% again.  Each group's counts are added as its server's answer arrives,
% so the call holds about L+2 results at its peak, L the most local jobs
% of a server.  The servers need this package (and its MEX files) on
% their path.
% @item Progress
% @code{true}, @code{false} or @qcode{'auto'} (default: a text bar with the
% time left when the work, in one process, is over 5*10^7 molecule-steps,
% a few seconds).
% @item Normals
% The host engine's normals: @qcode{'double'} or @qcode{'host'}.  Octave 7.3's @code{randn (...,
% 'single')} is biased (mean -0.004, variance 1.006 over 10^7 samples),
% enough to move a walk's mean occupancy of a small cylinder by 2%.  With
% @qcode{'double'}, the default in Octave, a @code{randn} function of this
% package is put on the path while the walks and draws run, so that
% @code{dyewalk}'s call of the host's @code{randn} gets double normals
% rounded to single; it is removed again when the call ends, on success
% and on error alike (after any call @code{exist ('randn')} is 5 again).
% @code{velquor_check_host} measures the host's generators.
% @item Poisson
% How the host engine draws the counts.  @qcode{'exact'} (default): exact Poisson
% counts at any rate.  The photons of a piece of a molecule's walk are
% one Poisson count of the piece's expectation, drawn by @code{poisdraw}
% as a sum of parts below 35, and each lies in a step drawn in proportion
% to the steps' expectations; the bins' counts are then independent and
% Poisson.
% @qcode{'poisdraw'}: @code{poisdraw} as it is, on each molecule's
% expectation in each bin: from 36 on its normal approximation, truncated
% toward zero, gives counts half a count low on average.  The option's
% old name, @qcode{'Counts'} with @qcode{'exact'} or @qcode{'design'}
% (now @qcode{'poisdraw'}), still works in this release, with the
% warning @code{velquor:velquor_simulate:Counts}.
% @item Large
% @code{true} to run a simulation past the limits checked at the door
% (default @code{false}).  Before any work the call estimates the
% molecule-steps it will walk, the photons it will draw (from the
% brightness and the profile's mean over the cylinder, and the
% background) and the memory it will need; past 10^11 steps, 10^10
% photons or 4 GB it ends with an error @code{velquor:velquor_simulate:work}
% that says how much it would take, since such a run is most often a
% mistaken rate, step or duration.
% @item Events
% @code{true} to return @code{S.Events}, every change of state of the
% species with states (default @code{false}; native engine).
% @end table
%
% @var{S} holds @code{Counts} (bins x channels, double; bin b covers the
% steps (b-1)k+1 to bk; column 1 the donor, 2 the acceptor),
% @code{Timestamps} (a cell of one sorted column of photon times in
% seconds per channel; a photon of step j lies in ((j-1)dt, j dt], and
% rebinned at @code{S.BinTime} the times give @code{S.Counts}; empty
% columns with @qcode{'counts'}), @code{Molecule} (a cell like
% @code{Timestamps}: the molecule that emitted each photon, numbered from 1
% over the species in order, 0 for background), @code{State} (a cell like
% @code{Timestamps}: the state of the emitter at the photon's time, 1 to
% n for a species with states (@code{velquor_species}'s
% @qcode{'States'}), 1 for one without, 0 for background), with
% @qcode{'Events'} @code{Events} (a struct of columns @code{Molecule},
% @code{Time}, @code{From} and @code{To}, by time: each change of state;
% @code{From} is 0 where a molecule starts, at time 0, or enters the
% volume as a new one, with the state @code{To} drawn afresh), @code{BinTime}, and for the record
% @code{Experiment}, @code{Seed}, @code{Version} (of the package),
% @code{Date}, @code{Host} and @code{Options}.
%
% An experiment with an @code{Excitation} or @code{Detectors} (native
% engine only) has its molecules' photons sorted by laser and dye, timed
% after their pulses and counted by its detectors after the run
% (docs/alex-lifetime.md): the counts and times are the counted photons
% (an afterpulse or dark count is molecule 0), and @var{S} has the fields
% the ALEX analysis reads: @code{MeasurementType}; with pulses
% @code{Nanotimes} (a cell like @code{Timestamps}, seconds after the
% donor's pulse, the start of their TCSPC bin), @code{TcspcUnit},
% @code{TcspcBins} and @code{LaserRepetitionRate}; with alternation
% @code{ExcitationPeriods}, and for us-ALEX @code{AlexPeriod} and
% @code{AlexOffset}.
%
% Arguments are checked before anything is changed: a bad one raises an
% error with a @code{velquor:} identifier and leaves the generators, their
% pools and the path as they were.
%
% @example
% prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
% sp = velquor_species ('D', 400, 'Count', 2, 'Brightness', 3e5);
% ex = velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', 4e-6, ...
%                          'Duration', 0.1, 'Profile', prof, 'Species', sp);
% S = velquor_simulate (ex, 'Seed', 1, 'Output', 'both');
% mean (S.Counts)                  % photons per 4-us bin
% numel (S.Timestamps@{1@})         % = sum (S.Counts)
% @end example
% @seealso{velquor_experiment, velquor_seed, velquor_molecules, velquor_save, velquor_check_host}
% @end deftypefn

function S = velquor_simulate (ex, varargin)
  me = 'velquor_simulate';
  if (nargin < 1 || ~ (isstruct (ex) && isscalar (ex) && all (isfield (ex, ...
        {'Radius', 'Length', 'Step', 'Duration', 'BinSteps', 'Profile', 'Species', 'Background'}))))
    error ('velquor:velquor_simulate:ex', '%s: expected an experiment from velquor_experiment', me);
  end
  % Rebuilt by the constructors, so that a struct edited by hand (its
  % species and profile too) meets their checks.
  ex = check_experiment (ex, me);
  opt = parse_options (me, struct ('Seed', [], 'Output', 'counts', 'Workers', 1, ...
                                   'Cluster', [], 'Progress', 'auto', ...
                                   'Normals', default_normals (), 'Poisson', 'exact', ...
                                   'Counts', [], 'Large', false, 'Timeout', Inf, ...
                                   'Engine', 'native', 'Threads', [], 'ProfileGrid', 65, ...
                                   'Events', false), varargin);
  if (isempty (opt.Seed))
    opt.Seed = mod (round (rem (now (), 1) * 86400e6), 2^32);
  end
  require (opt.Seed, 'Seed', {'numeric'}, {'real', 'scalar', 'integer', '>=', 0, '<', 2^32}, me);
  opt.Seed = double (opt.Seed);
  opt.Output = choice (opt.Output, 'Output', {'counts', 'timestamps', 'both'});
  opt.Normals = choice (opt.Normals, 'Normals', {'double', 'host'});
  if (~ isempty (opt.Counts))
    warning ('velquor:velquor_simulate:Counts', ...
             '%s: ''Counts'' is now ''Poisson'' (''exact'' or ''poisdraw''); ''Counts'' goes in the next release', me);
    opt.Poisson = strrep (lower (choice (opt.Counts, 'Counts', {'exact', 'design'})), 'design', 'poisdraw');
  end
  opt = rmfield (opt, 'Counts');
  opt.Poisson = choice (opt.Poisson, 'Poisson', {'exact', 'poisdraw'});
  opt.Engine = choice (opt.Engine, 'Engine', {'native', 'host'});
  if (strcmp (ex.Boundary, 'open') && any (~ isnan ([ex.Species.Count])))
    error ('velquor:velquor_simulate:Boundary', ...
           '%s: an open volume holds species at a concentration: give each a ''Concentration'' (nM)', me);
  end
  if (strcmp (opt.Engine, 'host') && strcmp (ex.Boundary, 'open'))
    error ('velquor:velquor_simulate:Engine', ...
           '%s: the host engine has no open volume (species at a concentration): use ''Engine'', ''native''', me);
  end
  require (opt.Events, 'Events', {'logical', 'numeric'}, {'scalar', 'real', 'nonnan'}, me);
  opt.Events = logical (opt.Events);
  if (strcmp (opt.Engine, 'host') && ~ isempty (state_graphs (ex)))
    error ('velquor:velquor_simulate:Engine', ...
           '%s: the host engine has no states (velquor_species ''States''): use ''Engine'', ''native''', me);
  end
  % Lasers and detectors: a pass over the photons of the whole run after
  % the molecules (of the native engine), which needs each photon kept.
  detection = ~ (isempty (ex.Excitation) && isempty (ex.Detectors));
  if (detection && strcmp (opt.Engine, 'host'))
    error ('velquor:velquor_simulate:Engine', ...
           '%s: the host engine has no lasers or detectors (''Excitation'', ''Detectors''): use ''Engine'', ''native''', me);
  end
  if (~ isempty (ex.Excitation) && strcmp (ex.Boundary, 'open'))
    error ('velquor:velquor_simulate:Boundary', ...
           '%s: an open volume is not simulated under ''Excitation'': give the species a ''Count''', me);
  end
  require (opt.Workers, 'Workers', {'numeric'}, {'real', 'scalar', 'integer', '>=', 1}, me);
  opt.Workers = double (opt.Workers);
  if (isempty (opt.Threads))
    opt.Threads = max (1, floor (machine_cores () / opt.Workers));
  end
  require (opt.Threads, 'Threads', {'numeric'}, {'real', 'scalar', 'integer', '>=', 1, '<=', 1024}, me);
  opt.Threads = double (opt.Threads);
  require (opt.ProfileGrid, 'ProfileGrid', {'numeric'}, {'real', 'integer', '>=', 2, '<=', 1024}, me);
  if (~ any (numel (opt.ProfileGrid) == [1 3]) || prod (opt.ProfileGrid .* [1 1 1]) > 2^24)
    error ('velquor:velquor_simulate:ProfileGrid', ...
           '%s: ''ProfileGrid'' must be 1 or 3 numbers of points, 2^24 points at most', me);
  end
  opt.ProfileGrid = double (opt.ProfileGrid);
  if (opt.Workers > 1 && isempty (pkg ('list', 'parallel')))
    error ('velquor:velquor_simulate:Workers', ...
           '%s: ''Workers'' above 1 needs the parallel package (pkg install -forge parallel)', me);
  end
  if (~ isempty (opt.Cluster) && (opt.Workers > 1 || ~ isa (opt.Cluster, 'pconnections')))
    error ('velquor:velquor_simulate:Cluster', ...
           '%s: ''Cluster'' must be connections from pconnect, without ''Workers''', me);
  end
  require (opt.Large, 'Large', {'logical', 'numeric'}, {'scalar', 'real', 'nonnan'}, me);
  require (opt.Timeout, 'Timeout', {'numeric'}, {'scalar', 'real', 'positive'}, me);
  % The molecules are simulated at the rate of their lasers (simulation_rate).
  emission = ex;
  if (~ isempty (ex.Excitation))
    for i = 1:numel (ex.Species)
      emission.Species(i).Brightness = simulation_rate (ex.Species(i), ex.Excitation);
      if (isfield (ex.Species, 'States') && ~ isempty (ex.Species(i).States))
        emission.Species(i).States.Brightness = simulation_rate (laser_states (ex.Species(i)), ex.Excitation);
      end
    end
  end
  stamps = ~ strcmp (opt.Output, 'counts') || detection;
  lit = lit_molecules (emission);
  steps = work_at_door (emission, lit, stamps, logical (opt.Large), me);
  if (ischar (opt.Progress) && strcmpi (opt.Progress, 'auto'))
    show = steps > 5e7;
  elseif ((islogical (opt.Progress) || isnumeric (opt.Progress)) && isscalar (opt.Progress) ...
          && isreal (opt.Progress) && ~ isnan (opt.Progress))
    show = logical (opt.Progress);
  else
    error ('velquor:velquor_simulate:Progress', '%s: ''Progress'' must be true, false or ''auto''', me);
  end

  % From here on the host's generators are ours; they are put back however
  % the call ends, and so is the path (the normals' folder is on it only
  % while a walk or a draw runs, so that workers start without it).
  state = {rand('state'), randn('state')};
  restore = onCleanup (@() put_state (state));
  work = {'Normals', opt.Normals, 'Poisson', opt.Poisson, 'Timestamps', stamps, ...
          'Engine', opt.Engine, 'Threads', opt.Threads, 'ProfileGrid', opt.ProfileGrid, ...
          'Large', opt.Large, 'Events', opt.Events};
  % Molecule 0, the background (and the open volume's molecules), is drawn
  % with the first group, into the counts that group's call makes: added
  % here, they would be copied once more.
  if (any (ex.Background > 0) || strcmp (ex.Boundary, 'open'))
    lit = [0, lit];
  end
  [counts, times, who, state, events] = molecules (emission, lit, opt, work, show, steps);
  for c = 1:ex.Channels
    [times{c}, who{c}, state{c}] = in_time_order (times{c}, who{c}, state{c});
  end

  if (~ isempty (opt.Cluster))
    opt.Cluster = numel (opt.Cluster);       % the record keeps how many
  end
  S = struct ('Counts', counts, 'Timestamps', {times}, 'Molecule', {who}, 'BinTime', ex.BinTime, ...
              'Experiment', ex, 'Seed', opt.Seed, 'Version', package_version (), ...
              'Date', sprintf ('%04d-%02d-%02dT%02d:%02d:%02d', fix (clock ())), 'Host', host_name (), ...
              'Options', opt, 'State', {state});
  if (detection)
    S = detect_photons (S, ex, opt.Seed, ~ strcmp (opt.Output, 'counts'));
  end
  if (opt.Events)
    % By time, then molecule; each molecule's own in the order they happened.
    [~, order] = sortrows ([events(:, 1:2), (1:rows (events))']);
    e = events(order, :);
    S.Events = struct ('Molecule', e(:, 2), 'Time', e(:, 1), 'From', e(:, 3), 'To', e(:, 4));
  end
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
  % The molecules that give photons; a dark species is not walked (one
  % with states is dark when all its states are).
  % (Open species have no count: their molecules come and go.)
  n = [ex.Species.Count];
  n(isnan (n)) = 0;
  B = [ex.Species.Brightness];
  if (isfield (ex.Species, 'States'))
    for s = 1:numel (ex.Species)
      if (~ isempty (ex.Species(s).States))
        B(s) = max (ex.Species(s).States.Brightness);
      end
    end
  end
  B = repelem (B, n);
  m = find (B > 0);
end

function [t, who, state] = in_time_order (t, who, state)
  % The photons (with their molecules and states) sorted by time, and
  % among equal times by molecule, so that any split gives the same order.
  % The native engine's photons of one process come in that order
  % already: checked in one pass, which costs a fraction of the sort.
  d = diff (t);
  if (all (d > 0 | (d == 0 & diff (who) >= 0)))
    return;
  end
  [~, order] = sortrows ([t, who]);
  t = t(order);
  who = who(order);
  state = state(order);
end

function [counts, times, who, state, events] = molecules (ex, lit, opt, work, show, steps)
  % The photons of the molecules LIT (0 the background), in one process or
  % shared out in round-robin groups; counts are whole numbers and the
  % times are sorted afterwards, so any split gives the same result.
  % STEPS, the molecule-steps to walk, is the progress bar's whole.
  seed = opt.Seed;            % not OPT: its connections must not travel
  one = @(g) velquor_molecules (ex, g, seed, work{:});
  if (isempty (opt.Cluster))
    n = min (opt.Workers, numel (lit));
  else
    n = min (numel (lit), 8 * numel (opt.Cluster));
  end
  if (n <= 1)
    if (show)
      % A background alone walks nothing: its bar counts the steps drawn.
      progress_bar (max (steps, ex.Steps * (steps == 0)));
      % An error is caught and said; an interrupt is not caught, and the
      % cleanup says it.
      stopped = onCleanup (@() progress_bar ('interrupted'));
      try
        [counts, times, who, state, events] = velquor_molecules (ex, lit, opt.Seed, work{:}, 'Progress', @progress_bar);
      catch err
        progress_bar ('failed');
        rethrow (err);
      end
      progress_bar ([]);
    else
      [counts, times, who, state, events] = one (lit);
    end
    return;
  end
  groups = arrayfun (@(i) lit(i:n:end), 1:n, 'UniformOutput', false);
  % A worker's or a server's error comes back as data and is raised here
  % as it was: the packages' own transport of errors loses the message and
  % the identifier (their error handlers are handed the last error of the
  % worker's start).  The parallel package's guard, a function file that
  % servers find too, catches the error where it happens.
  % The states and events come back only where there are photons' times
  % or events to keep: each output more that the workers send back costs
  % a copy of the counts on the way.
  more = opt.Events || work{find (strcmp (work, 'Timestamps')) + 1};
  outputs = 3 + 2 * more;
  failure = @(e) struct ('Failure', {{e.identifier, e.message}});
  caught = @(e, varargin) deal (failure (e), [], []);
  if (more)
    caught = @(e, varargin) deal (failure (e), [], [], [], []);
  end
  guarded = @(g) __netcellfun_guardfun__ (one, caught, 0, g);
  if (isempty (opt.Cluster))
    unload = load_parallel ();
    % A worker whose parent is gone (killed) ends itself after its piece.
    parent = getpid ();
    watch = @(n) getppid () == parent || kill (getpid (), 9);
    mine = @(g) velquor_molecules (ex, g, seed, work{:}, 'Progress', watch);
    guarded = @(g) __netcellfun_guardfun__ (mine, caught, 0, g);
    try
      got = cell (1, outputs);
      [got{:}] = parcellfun (n, guarded, groups, 'UniformOutput', false, ...
                                          'VerboseLevel', double (show));
    catch err
      % The package lost a worker: interrupted, or killed from outside.
      if (stop_workers (1))
        kill (getpid (), 2);    % the interrupt again, which no try/catch takes
        pause (1);
      end
      error ('velquor:velquor_simulate:Workers', ...
             '%s: a worker ended before its work was done (%s)', 'velquor_simulate', err.message);
    end
  else
    % The counts added as each server's answer arrives: a cluster has up
    % to 8 groups a server, each with counts of the whole run.
    got = cell (1, outputs);
    [got{:}] = cluster_map (opt.Cluster, guarded, groups, opt.Timeout, 'velquor_simulate', @added);
    got{1} = got(1);
  end
  [parts, stamps, whos] = got{1:3};
  got(1:3) = {[]};
  states = stamps;               % empty columns: no times kept
  happened = {};
  if (more)
    [states, happened] = got{4:5};
  end
  failed = find (cellfun (@isstruct, parts), 1);
  if (~ isempty (failed))
    [id, text] = parts{failed}.Failure{:};
    if (isempty (text))
      text = 'a worker failed without a message';     % error () would raise nothing
    end
    error (struct ('identifier', id, 'message', text));
  end
  % The outputs are slices of one cell of all the results, which
  % each keeps whole: the times first, then each part let go once added,
  % so that the parts and the sums made on the way do not all live at
  % once (the peak is then about n+1 results, not 2n-1).
  stamps = vertcat (stamps{:});
  whos = vertcat (whos{:});
  states = vertcat (states{:});
  events = vertcat (zeros (0, 4), happened{:});
  counts = parts{1};
  parts{1} = [];
  for i = 2:numel (parts)
    counts = counts + parts{i};
    parts{i} = [];
  end
  times = cell (1, ex.Channels);
  who = cell (1, ex.Channels);
  state = cell (1, ex.Channels);
  for c = 1:ex.Channels
    times{c} = vertcat (zeros (0, 1), stamps{:, c});
    who{c} = vertcat (zeros (0, 1), whos{:, c});
    state{c} = vertcat (zeros (0, 1), states{:, c});
  end
end

function c = added (a, b)
  % Counts summed; a worker's failure (a struct) kept in their place.
  if (isstruct (a))
    c = a;
  elseif (isempty (a) || isstruct (b))
    c = b;
  else
    c = a + b;
  end
end

function guard = load_parallel ()
  % The parallel package for the call's duration: however the call ends
  % (an interrupt too) its workers are ended, and the path is put back,
  % which also unloads the packages it depends on.
  saved = path ();
  guard = onCleanup (@() leave_parallel (saved));
  pkg ('load', 'parallel');
end

function leave_parallel (saved)
  stop_workers ();
  path (saved);
end

function h = host_name ()
  if (exist ('OCTAVE_VERSION', 'builtin'))
    h = sprintf ('Octave %s %s', OCTAVE_VERSION (), computer ());
  else
    h = sprintf ('MATLAB %s %s', version (), computer ());
  end
end

%!function m = mean_count (R, H, dt, D, M, B, bg, k, w0, z0)
%!  % Mean count per bin of M molecules of brightness B, diffusion D, in
%!  % bins of k steps, for a Gaussian profile of radii w0, z0 (z0 = Inf:
%!  % 2d).  The walk is watched at the end of each step only, so it fills
%!  % the volume pi R^2 H + beta sigma S, and the extra lies as a layer of
%!  % weight beta sigma on the surface, where the profile has its values
%!  % at the walls.
%!  beta = 1.4603545088095868 / sqrt (2 * pi);      % -zeta(1/2)/sqrt(2 pi)
%!  sigma = sqrt (2 * D * dt);
%!  V = pi * R^2 * H + beta * sigma * (2 * pi * R * H + 2 * pi * R^2);
%!  disc = pi * w0^2 / 2 * (1 - exp (-2 * R^2 / w0^2));     % over x, y
%!  if (isinf (z0))
%!    axial = H;  cap = 1;
%!  else
%!    axial = z0 * sqrt (pi / 2) * erf (sqrt (2) * (H / 2) / z0);
%!    cap = exp (-2 * (H / 2)^2 / z0^2);
%!  end
%!  wall = 2 * pi * R * exp (-2 * R^2 / w0^2) * axial + 2 * disc * cap;
%!  m = (M * B * (disc * axial + beta * sigma * wall) / V + bg) * dt * k;
%!endfunction

%!test
%! % The mean count per bin of both Gaussian profiles, against theory, on
%! % both engines.  Without the walk's volume or the surface layer theory
%! % is 4% off.
%! beta = 1.4603545088095868 / sqrt (2 * pi);
%! sp = velquor_species ('D', 125, 'Count', 8, 'Brightness', 2e4);
%! for engine = {'host', 'native'}
%!   for z0 = [2.5, Inf]
%!     if (isinf (z0))
%!       prof = velquor_profile ('Kind', 'gaussian2d', 'W0', 1);
%!     else
%!       prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 1, 'Z0', z0);
%!     end
%!     ex = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 15, ...
%!                              'BinSteps', 4, 'Profile', prof, 'Species', sp, 'Background', 300);
%!     S = velquor_simulate (ex, 'Seed', 1, 'Engine', engine{1});
%!     want = mean_count (1, 2, 1e-5, 125, 8, 2e4, 300, 4, 1, z0);
%!     assert (mean (S.Counts), want, 0.015 * want);
%!   end
%!   % A custom profile, W = (x^2 + y^2)/2 in a cylinder of radius 1 and
%!   % length 2: 2 int W = pi, and the layer's beta sigma (2 pi R H + pi R^2).
%!   % Without the layer theory is 5% off.
%!   ex.Profile = velquor_profile ('Kind', 'custom', 'Function', @(x, y, z) (x.^2 + y.^2) / 2);
%!   S = velquor_simulate (ex, 'Seed', 1, 'Engine', engine{1});
%!   layer = beta * sqrt (2.5e-3);
%!   want = (8 * 2e4 * (pi + layer * 5 * pi) / (2 * pi + layer * 6 * pi) / 2 + 300) * 4e-5;
%!   assert (mean (S.Counts), want, 0.015 * want);
%! end

%!test
%! % The photons follow the molecules: per step, the counts' excess
%! % variance over their mean is Q = B dt (<W^2> - <W>^2)/<W>, from the
%! % profile's integrals (a small spot, far from the walls).  With exact
%! % counts in bins of one step, and with poisdraw's counts in bins of ten steps
%! % whose photons are placed in steps by the timestamps; the native
%! % engine's own times, in bins of ten steps, likewise.
%! prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
%! sp = velquor_species ('D', 100, 'Count', 4, 'Brightness', 2e5);
%! beta = 1.4603545088095868 / sqrt (2 * pi);
%! V = 3 * pi + beta * sqrt (2e-3) * 8 * pi;
%! W1 = (pi / 2)^1.5 * 0.25^2 * 0.75 / V;  W2 = (pi / 4)^1.5 * 0.25^2 * 0.75 / V;
%! Q = 2 * (W2 - W1^2) / W1;
%! for run = {{1, 'host'}, {10, 'host', 'Poisson', 'poisdraw'}, {1, 'native'}, {10, 'native'}}
%!   k = run{1}{1};
%!   ex = velquor_experiment ('Radius', 1, 'Length', 3, 'Step', 1e-5, 'Duration', 10, ...
%!                            'BinSteps', k, 'Profile', prof, 'Species', sp);
%!   S = velquor_simulate (ex, 'Seed', 4, 'Engine', run{1}{2:end}, 'Output', 'both');
%!   if (k == 1)
%!     n = S.Counts;
%!   else
%!     n = accumarray (ceil (S.Timestamps{1} / 1e-5), 1, [ex.Steps 1]);
%!   end
%!   assert (var (n) / mean (n) - 1, Q, 0.06 * Q);
%! end

%!test
%! % The acceptor's share of the photons is E, within its binomial error.
%! prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.4, 'Z0', 1.2);
%! sp = velquor_species ('D', 200, 'Count', 3, 'Brightness', 1e5, 'Efficiency', 0.3);
%! ex = velquor_experiment ('Radius', 0.8, 'Length', 2, 'Step', 1e-5, 'Duration', 2, ...
%!                          'Profile', prof, 'Species', sp);
%! for engine = {'host', 'native'}
%!   S = velquor_simulate (ex, 'Seed', 2, 'Engine', engine{1});
%!   n = sum (S.Counts);
%!   assert (n(1) > 1e4);
%!   assert (n(2) / sum (n), 0.3, 4 * sqrt (0.3 * 0.7 / sum (n)));
%! end

%!test
%! % Counts at lambda = 50 (background alone; the dark species is not
%! % walked): exact ones have mean and variance 50, on both engines;
%! % poisdraw's own normal approximation a mean half a count low.  Below
%! % 36 both are exact.
%! dark = velquor_species ('D', 1, 'Count', 1, 'Brightness', 0, 'Efficiency', 0.5);
%! ex = velquor_experiment ('Radius', 1, 'Length', 1, 'Step', 1e-6, 'Duration', 0.4, ...
%!                          'BinSteps', 2, 'Profile', velquor_profile ('Kind', 'gaussian2d', 'W0', 1), ...
%!                          'Species', dark, 'Background', [50 20] / 2e-6);
%! native = velquor_simulate (ex, 'Seed', 3).Counts;
%! assert (mean (native), [50 20], 0.1);
%! assert (var (native), [50 20], [1 0.5]);
%! exact = velquor_simulate (ex, 'Seed', 3, 'Engine', 'host').Counts;
%! design = velquor_simulate (ex, 'Seed', 3, 'Poisson', 'poisdraw', 'Engine', 'host').Counts;
%! % The option's old name warns and gives the same counts.
%! lastwarn ('');
%! evalc ('old = velquor_simulate (ex, ''Seed'', 3, ''Counts'', ''design'', ''Engine'', ''host'').Counts;');
%! [~, id] = lastwarn ();
%! assert (id, 'velquor:velquor_simulate:Counts');
%! assert (isequal (old, design));
%! assert (mean (exact), [50 20], 0.1);
%! assert (var (exact), [50 20], [1 0.5]);
%! assert (mean (design), [49.5 20], 0.1);

%!shared ex
%! prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.3, 'Z0', 0.9);
%! sp = [velquor_species('D', 300, 'Count', 2, 'Brightness', 2e5, 'Efficiency', 0.4), ...
%!       velquor_species('D', 30, 'Count', 1, 'Brightness', 1e5)];
%! ex = velquor_experiment ('Radius', 0.7, 'Length', 2, 'Step', 1e-5, 'Duration', 0.6, ...
%!                          'BinSteps', 3, 'Profile', prof, 'Species', sp, 'Background', [800 400]);
%!test
%! % Same seed, same result, with one worker or two; another seed, another
%! % result.  The times rebin to the counts, and asking for them changes
%! % no count.
%! for engine = {'host', 'native'}
%!   e = {'Engine', engine{1}};
%!   S = velquor_simulate (ex, 'Seed', 7, 'Output', 'both', e{:});
%!   assert (isequal (S.Counts, velquor_simulate (ex, 'Seed', 7, e{:}).Counts));
%!   before = path ();
%!   two = velquor_simulate (ex, 'Seed', 7, 'Output', 'both', 'Workers', 2, e{:});
%!   assert (isequal (S.Counts, two.Counts) && isequal (S.Timestamps, two.Timestamps));
%!   assert (isequal (S.Molecule, two.Molecule));
%!   assert (path (), before);         % parallel unloaded again
%!   assert (exist ('randn'), 5);
%!   assert (! isequal (S.Counts, velquor_simulate (ex, 'Seed', 8, e{:}).Counts));
%!   assert (size (S.Counts), [20000 2]);
%!   assert (all (sum (S.Counts) > 500));
%!   for c = 1:2
%!     t = S.Timestamps{c};
%!     assert (iscolumn (t) && issorted (t) && t(1) > 0 && t(end) <= 0.6);
%!     assert (accumarray (ceil (t / S.BinTime), 1, [20000 1]), S.Counts(:, c));
%!   end
%!   C = velquor_simulate (ex, 'Seed', 7, 'Output', 'counts', e{:});
%!   assert (C.Timestamps, {zeros(0, 1), zeros(0, 1)});
%!   T = velquor_simulate (ex, 'Seed', 7, 'Output', 'timestamps', e{:});
%!   assert (isequal (T.Timestamps, S.Timestamps));
%! end
%! % The native engine: the same bits for any number of threads.
%! for threads = [1 3 nproc()]
%!   N = velquor_simulate (ex, 'Seed', 7, 'Output', 'both', 'Threads', threads);
%!   assert (isequal (N.Counts, S.Counts) && isequal (N.Timestamps, S.Timestamps) ...
%!           && isequal (N.Molecule, S.Molecule));
%! end
%!test
%! % The record a paper needs; the clock's seed repeats the result.
%! S = velquor_simulate (ex);
%! assert (S.Seed == round (S.Seed) && S.Seed >= 0 && S.Seed < 2^32);
%! assert (isequal (velquor_simulate (ex, 'Seed', S.Seed).Counts, S.Counts));
%! assert (S.BinTime, 3e-5, eps);
%! assert (S.Experiment.Species, ex.Species);
%! assert (! isempty (regexp (S.Version, '^\d+\.\d+\.\d+$')));
%! assert (! isempty (regexp (S.Date, '^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$')));
%! assert (! isempty (strfind (S.Host, version ())));
%! assert ({S.Options.Output, S.Options.Normals, S.Options.Poisson}, {'counts', 'double', 'exact'});
%!test
%! % S.Molecule is each photon's true emitter: two molecules of separate
%! % species, the second three times as bright; making one dark removes
%! % exactly the photons marked with it and leaves every other photon (the
%! % background's, 0, included) where it was.
%! prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.3, 'Z0', 0.9);
%! two = [velquor_species('D', 200, 'Count', 1, 'Brightness', 1e5, 'Efficiency', 0.2), ...
%!        velquor_species('D', 50, 'Count', 1, 'Brightness', 3e5, 'Efficiency', 0.7)];
%! e2 = velquor_experiment ('Radius', 0.6, 'Length', 1.5, 'Step', 1e-5, 'Duration', 1, ...
%!                          'Profile', prof, 'Species', two, 'Background', [300 100]);
%! for engine = {'host', 'native'}
%!   S = velquor_simulate (e2, 'Seed', 5, 'Output', 'timestamps', 'Engine', engine{1});
%!   for m = 1:2
%!     dark = e2;
%!     dark.Species(3 - m).Brightness = 0;
%!     D = velquor_simulate (dark, 'Seed', 5, 'Output', 'timestamps', 'Engine', engine{1});
%!     for c = 1:2
%!       assert (size (S.Molecule{c}), size (S.Timestamps{c}));
%!       assert (all (ismember (S.Molecule{c}, 0:2)));
%!       kept = S.Molecule{c} ~= 3 - m;
%!       assert (isequal (D.Timestamps{c}, S.Timestamps{c}(kept)));
%!       assert (isequal (D.Molecule{c}, S.Molecule{c}(kept)));
%!     end
%!   end
%! end
%! % Both molecules shine, the second more, and the background is there.
%! n = cellfun (@(w) [sum(w == 0), sum(w == 1), sum(w == 2)], S.Molecule, 'UniformOutput', false);
%! n = n{1} + n{2};
%! assert (all (n > 100) && n(3) > 1.5 * n(2));
%! C = velquor_simulate (e2, 'Seed', 5);
%! assert (C.Molecule, {zeros(0, 1), zeros(0, 1)});

%!function w = fails_late (x)
%!  persistent calls
%!  calls = [calls, 1];
%!  if (numel (calls) > 2)
%!    calls = [];
%!    error ('velquor:test:late', 'the profile fails in the third piece');
%!  end
%!  w = 0.5 + 0 * x;
%!endfunction
%!test
%! % The progress bar ends with the time taken, or says that the run failed
%! % (tests/octave/test_interrupts.m: that it was interrupted).
%! text = evalc ('velquor_simulate (ex, ''Seed'', 1, ''Progress'', true);');
%! assert (! isempty (regexp (text, '\[#+\] 100%  done in \d+ s')));
%! assert (isempty (evalc ('velquor_simulate (ex, ''Seed'', 1);')));
%! late = ex;
%! late.Profile = velquor_profile ('Kind', 'custom', 'Function', @(x, y, z) fails_late (x));
%! text = evalc (['try, velquor_simulate (late, ''Seed'', 1, ''Progress'', true, ''Engine'', ''host''); ' ...
%!               'catch err, disp (err.identifier); end']);
%! assert (! isempty (regexp (text, '\] +\d+%  failed after \d+ s\s+velquor:test:late')), text);
%! assert (isempty (strfind (text, 'done')));
%!test
%! % A background alone: the bar counts its steps, and says "done" once, at
%! % the end (of no walk, it stood at 100% "done" from its first piece).
%! quiet = velquor_species ('D', 100, 'Count', 1, 'Brightness', 0);
%! bg = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 600, ...
%!                          'BinSteps', 1000, 'Profile', ex.Profile, 'Species', quiet, 'Background', 1e3);
%! text = evalc ('velquor_simulate (bg, ''Seed'', 1, ''Progress'', true, ''Output'', ''counts'');');
%! assert (numel (strfind (text, 'done')) == 1, 'the bar: %s', text);
%! assert (! isempty (regexp (text, '\[#+\] 100%  done in \d+ s\s*$')), 'the bar: %s', text);
%! assert (isempty (strfind (text, 'NaN')), 'the bar: %s', text);
%!test
%! % Bad arguments: a velquor: identifier naming the option, and the
%! % generators, their pools in dyewalk and the path as they were: the
%! % second of two walks repeats the one made without the failed calls.
%! bad = ex;  bad.Radius = -1;
%! cases = {{struct()}, 'velquor_simulate:ex'; {bad}, 'velquor_experiment:Radius';
%!          {ex, 'Seed', -1}, 'Seed'; {ex, 'Seed', 0.5}, 'Seed'; {ex, 'Seed', 2^32}, 'Seed';
%!          {ex, 'Output', 'photons'}, 'Output'; {ex, 'Workers', 0}, 'Workers';
%!          {ex, 'Workers', 1.5}, 'Workers'; {ex, 'Cluster', 3}, 'Cluster';
%!          {ex, 'Progress', 'often'}, 'Progress'; {ex, 'Progress', 1i}, 'Progress';
%!          {ex, 'Normals', 'float'}, 'Normals';
%!          {ex, 'Poisson', 'design'}, 'Poisson'; {ex, 'Counts', 'approx'}, 'Counts'; {ex, 'Colour', 1}, 'options'; {ex, 'Seed'}, 'options';
%!          {ex, 'Engine', 'gpu'}, 'Engine'; {ex, 'Threads', 0}, 'Threads'; {ex, 'Threads', 2.5}, 'Threads';
%!          {ex, 'ProfileGrid', 1}, 'ProfileGrid'; {ex, 'ProfileGrid', [9 9]}, 'ProfileGrid'};
%! clear dyewalk;  rand ('state', 11);  randn ('state', 11);
%! dyewalk (1, 1, 1, 5, 1);
%! want = dyewalk (1, 1, 1, 5, 1);
%! clear dyewalk;  rand ('state', 11);  randn ('state', 11);
%! dyewalk (1, 1, 1, 5, 1);
%! before = path ();
%! for i = 1:rows (cases)
%!   try
%!     velquor_simulate (cases{i, 1}{:});
%!     error ('accepted case %d', i);
%!   catch err
%!     assert (! isempty (regexp (err.identifier, ['^velquor:(velquor_simulate:)?' cases{i, 2} '$'])), ...
%!             'case %d: %s', i, err.identifier);
%!   end
%! end
%! assert (path (), before);
%! assert (dyewalk (1, 1, 1, 5, 1), want);
%!test
%! % Work past the limits is refused at the door, saying how much it would
%! % take: absurd rates, a 2^31-1-step run; 'Large' lets a run go ahead
%! % (here one whose profile is zero, so that the bound on its photons is
%! % far above what it draws).
%! prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.3, 'Z0', 0.9);
%! one = @(B) velquor_species ('D', 100, 'Count', 1, 'Brightness', B);
%! base = {'Radius', 1, 'Length', 2, 'Step', 1e-5, 'Profile', prof};
%! cases = {};
%! cases{1} = velquor_experiment (base{:}, 'Duration', 2e-3, 'Species', one (1e15));
%! cases{2} = velquor_experiment (base{:}, 'Duration', 1, 'Species', one (1e3), 'Background', 1e12);
%! cases{3} = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1, 'Duration', 2^31 - 1, ...
%!                                'Profile', prof, 'Species', one (1));
%! for i = 1:numel (cases)
%!   try
%!     velquor_simulate (cases{i}, 'Seed', 1);
%!     error ('case %d: accepted', i);
%!   catch err
%!     assert (err.identifier, 'velquor:velquor_simulate:work');
%!     assert (! isempty (regexp (err.message, 'would walk \S+ molecule-steps, draw about \S+ photons and need about \S+ GB')));
%!   end
%! end
%! dark = velquor_experiment (base{:}, 'Duration', 1e-3, 'Species', one (1e14), ...
%!                            'Profile', velquor_profile ('Kind', 'custom', 'Function', @(x, y, z) 0 * x));
%! try
%!   velquor_simulate (dark, 'Seed', 1);
%!   error ('accepted');
%! catch err
%!   assert (err.identifier, 'velquor:velquor_simulate:work');
%! end
%! % (The host engine: the native one bounds each call's photons by B dt
%! % per molecule-step, W at most 1, and refuses 10^9 a step.)
%! S = velquor_simulate (dark, 'Seed', 1, 'Large', true, 'Engine', 'host');
%! assert (sum (S.Counts), 0);
%!test
%! % A profile that fails half-way: the error reaches the caller with its
%! % identifier and message, also from workers, and the host's randn, the
%! % path and the generators are as they were.
%! fails = velquor_profile ('Kind', 'custom', 'Function', @(x, y, z) error ('velquor:test:profile', 'measured PSF missing'));
%! bad = velquor_experiment ('Radius', 1, 'Length', 1, 'Step', 1e-5, 'Duration', 1e-3, ...
%!                           'Profile', fails, 'Species', ex.Species);
%! above = bad;
%! above.Profile = velquor_profile ('Kind', 'custom', 'Function', @(x, y, z) 2 + 0 * x);
%! rand ('state', 4);  randn ('state', 4);
%! want = [rand(1, 3), randn(1, 3)];
%! rand ('state', 4);  randn ('state', 4);
%! before = path ();
%! for b = {{bad, 'velquor:test:profile', 'measured PSF missing'}, ...
%!          {above, 'velquor:velquor_molecules:Profile', 'velquor_molecules: the profile must give'}}
%!   for workers = [1 2]             % in this process and in workers alike
%!     try
%!       velquor_simulate (b{1}{1}, 'Seed', 1, 'Workers', workers);
%!       error ('no error');
%!     catch err
%!       assert (err.identifier, b{1}{2});
%!       assert (strncmp (err.message, b{1}{3}, numel (b{1}{3})));
%!     end
%!     assert (exist ('randn'), 5);
%!     assert (path (), before);
%!   end
%! end
%! assert ([rand(1, 3), randn(1, 3)], want);
%!test
%! % The host engine's default 'double' normals: dyewalk gets the
%! % package's randn for the walk only; with 'host' ones, the host's.
%! S = velquor_simulate (ex, 'Seed', 1, 'Normals', 'host', 'Engine', 'host');
%! assert (exist ('randn'), 5);
%! assert (! isequal (S.Counts, velquor_simulate (ex, 'Seed', 1, 'Engine', 'host').Counts));
%!error <host engine has no open volume> velquor_simulate (velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 1e-3, 'Profile', velquor_profile ('Kind', 'gaussian2d', 'W0', 0.3), 'Species', velquor_species ('D', 10, 'Concentration', 1, 'Brightness', 1e4)), 'Engine', 'host')
%!error <host engine has no lasers or detectors> velquor_simulate (velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 1e-3, 'Profile', velquor_profile ('Kind', 'gaussian2d', 'W0', 0.3), 'Species', velquor_species ('D', 10, 'Count', 1, 'Brightness', 1e4), 'Detectors', velquor_detectors ('Channels', 1, 'DeadTime', 1e-8)), 'Engine', 'host')
%!error <open volume is not simulated under 'Excitation'> velquor_simulate (velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 1e-3, 'Profile', velquor_profile ('Kind', 'gaussian2d', 'W0', 0.3), 'Species', velquor_species ('D', 10, 'Concentration', 1, 'Brightness', 1e4), 'Excitation', velquor_excitation ()))
%!test
%! % States: each photon's state is the one its molecule's events left it
%! % in at the photon's time, in a closed and in an open volume, with a
%! % species without states (state 1) and background (0) beside; the same
%! % on any number of threads.
%! st = velquor_states ('Rates', [0 3e3 0; 0 0 2e3; 1e3 0 0], 'Brightness', [3e5 1e5 2e5], ...
%!                      'Efficiency', [0.2 0.5 0.8], 'D', [100 30 100]);
%! prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.3, 'Z0', 0.9);
%! for boundary = {'reentry', 'open'}
%!   if (strcmp (boundary{1}, 'open'))
%!     sp = [velquor_species('States', st, 'Concentration', 2), ...
%!           velquor_species('D', 100, 'Concentration', 2, 'Brightness', 1e5, 'Efficiency', 0.5)];
%!   else
%!     sp = [velquor_species('States', st, 'Count', 3), velquor_species('D', 100, 'Count', 1, 'Brightness', 1e5)];
%!   end
%!   ex = velquor_experiment ('Radius', 1, 'Length', 3, 'Step', 1e-5, 'Duration', 0.4, 'Profile', prof, ...
%!                            'Species', sp, 'Background', [1e3 1e3], 'Boundary', boundary{1});
%!   S = velquor_simulate (ex, 'Seed', 3, 'Output', 'timestamps', 'Events', true, 'Threads', 1, 'Progress', false);
%!   T = velquor_simulate (ex, 'Seed', 3, 'Output', 'timestamps', 'Events', true, 'Threads', 3, 'Progress', false);
%!   assert (isequal (S.State, T.State) && isequal (S.Events, T.Events));
%!   E = S.Events;
%!   assert (all (diff (E.Time) >= 0) && all (E.From ~= E.To) && all (ismember (E.To, 1:3)));
%!   switched = 0;
%!   for c = 1:2
%!     t = S.Timestamps{c};  m = S.Molecule{c};  q = S.State{c};
%!     assert (all (q(m == 0) == 0));
%!     for w = unique (m(m > 0))'
%!       k = find (E.Molecule == w);
%!       if (isempty (k))
%!         assert (all (q(m == w) == 1));        % no states
%!         continue;
%!       end
%!       mine = find (m == w);
%!       last = arrayfun (@(x) find (E.Time(k) < x, 1, 'last'), t(mine));
%!       assert (q(mine), E.To(k(last)));
%!       switched += numel (unique (q(mine)));
%!     end
%!   end
%!   assert (switched > 6);
%! end
%!error <host engine has no states> velquor_simulate (velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 1e-3, 'Profile', velquor_profile ('Kind', 'gaussian2d', 'W0', 0.3), 'Species', velquor_species ('States', velquor_states ('Rates', [0 1; 1 0], 'Brightness', 1e5, 'D', 10), 'Count', 1)), 'Engine', 'host')
%!error id=velquor:velquor_simulate:Events velquor_simulate (velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 1e-3, 'Profile', velquor_profile ('Kind', 'gaussian2d', 'W0', 0.3), 'Species', velquor_species ('D', 10, 'Count', 1, 'Brightness', 1e5)), 'Events', 'yes')
