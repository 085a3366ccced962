% -*- texinfo -*-
% @deftypefn  {} {@var{counts} =} velquor_molecules (@var{ex}, @var{molecules}, @var{seed})
% @deftypefnx {} {[@var{counts}, @var{times}, @var{molecule}, @var{state}, @var{events}] =} velquor_molecules (@dots{}, @var{name}, @var{value}, @dots{})
% Internal: photons of some of an experiment's molecules, the share of
% the work that @code{velquor_simulate} hands to each process or server.
% It is on the path only so that workers and servers find it by name; its
% call form may change in any release.  Use @code{velquor_simulate}.
%
% The molecules are numbered from 1 to the experiment's total over its
% species, in the order of @code{ex.Species}; @var{molecules} lists the
% ones to simulate, and 0 the background's photons (from
% @code{velquor_seed (seed, 0)}; with the native engine also the open
% volume's molecules, numbered after the counted ones), so that they go
% into the same counts, in place.  Molecule m walks from
% @code{velquor_seed (seed, m)}, starting at a random point of the
% cylinder, in pieces of whole bins (a trajectory is never held whole, so
% memory does not grow with the duration).  Its expected count in a bin is B*dt times the sum of
% W(position) over the bin's steps, split (1-E) to the donor and E to the
% acceptor in two channels; the count of each channel is drawn from that
% expectation with the molecule's own generators.  A molecule's photons
% thus depend only on the seed and its index, and the photons of any
% partition of the molecules add up to the same result.
%
% @var{counts} is bins x channels (double); @var{times} a 1 x channels cell
% of unsorted columns of photon times in seconds (empty unless asked for):
% each photon lies in a step drawn from the bin's steps in proportion to
% their expectations, at a uniform time within it, from a generator state
% of its own, so that asking for the times leaves the counts unchanged.
% @var{molecule} is a cell like @var{times}: the index of the molecule
% that emitted each photon; @var{state} another, the state it was in (1
% for a species without states).  @var{events} (with @qcode{'Events'}
% true, native engine) lists the changes of state of species with
% states, [time molecule from to] a row, by time; from is 0 where a
% molecule starts or re-enters the cylinder as a new one.
%
% With the native engine (the default) the molecules run in
% @code{photonsim} instead, on threads of its own: each molecule's random
% stream is keyed by the seed, its index and the block of steps, and its
% photons are a Poisson process of rate B*W(position), constant over each
% step, drawn exactly (docs/engine.md).  The times are then exact within
% their step, sorted within each channel.
%
% Options:
% @table @code
% @item Engine
% @qcode{'native'} (default) or @qcode{'host'} (@code{dyewalk} and
% @code{poisdraw}, every number from the host's @code{rand} and
% @code{randn}), as in @code{velquor_simulate}.
% @item Threads
% The native engine's threads (default: the machine's cores); the result
% does not depend on them.
% @item ProfileGrid
% Points per axis (1 or 3 numbers, at least 2; default 65) at which the
% native engine samples a custom profile once, over the cylinder's
% bounding box, interpolating trilinearly between them.
% @item Normals
% @qcode{'double'} (the default in Octave) or @qcode{'host'}, as in
% @code{velquor_simulate}.
% @item Poisson
% @qcode{'exact'} (default) or @qcode{'poisdraw'}, as in
% @code{velquor_simulate}.
% @item Timestamps
% @code{true} to fill @var{times} (default @code{false}).
% @item Progress
% A function called as @code{progress (n)} after each piece with the n
% steps it walked (default none).
% @item Events
% @code{true} to fill @var{events} (default @code{false}).
% @item Large
% @code{true} to run past the limits of work checked at the door, as in
% @code{velquor_simulate} (default @code{false}; the error is
% @code{velquor:velquor_molecules:work}).
% @end table
%
% @example
% prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
% sp = velquor_species ('D', 400, 'Count', 3, 'Brightness', 1e5);
% ex = velquor_experiment ('Radius', 1, 'Length', 3, 'Step', 1e-5, ...
%                          'Duration', 0.01, 'BinSteps', 10, ...
%                          'Profile', prof, 'Species', sp);
% n = velquor_molecules (ex, 1:2, 7) + velquor_molecules (ex, 3, 7);
% isequal (n, velquor_molecules (ex, 1:3, 7))     % true
% @end example
% @seealso{velquor_simulate, velquor_seed}
% @end deftypefn

function [counts, times, molecule, state, events] = velquor_molecules (ex, molecules, seed, varargin)
  me = 'velquor_molecules';
  if (nargin < 3)
    error ('velquor:velquor_molecules:nargin', '%s: expected EX, MOLECULES and SEED', me);
  end
  ex = check_experiment (ex, me);
  opt = parse_options (me, struct ('Normals', default_normals (), 'Poisson', 'exact', ...
                                   'Timestamps', false, 'Progress', [], 'Engine', 'native', ...
                                   'Threads', [], 'ProfileGrid', 65, 'Large', false, 'Events', false), varargin);
  counted = [ex.Species.Count];
  total = sum (counted(~ isnan (counted)));   % an open volume's species have none
  require (molecules, 'MOLECULES', {'numeric'}, {'integer', '>=', 0, '<=', total}, me);
  require (seed, 'SEED', {'numeric'}, {'scalar', 'integer', '>=', 0, '<', 2^32}, me);
  choose (opt.Normals, 'Normals', {'double', 'host'}, me);
  choose (opt.Poisson, 'Poisson', {'exact', 'poisdraw'}, me);
  require (opt.Timestamps, 'Timestamps', {'logical', 'numeric'}, {'scalar', 'real', 'nonnan'}, me);
  if (~ (isempty (opt.Progress) || isa (opt.Progress, 'function_handle')))
    error ('velquor:velquor_molecules:Progress', '%s: ''Progress'' must be a function handle', me);
  end
  choose (opt.Engine, 'Engine', {'native', 'host'}, me);
  if (isempty (opt.Threads))
    opt.Threads = machine_cores ();
  end
  require (opt.Threads, 'Threads', {'numeric'}, {'real', 'scalar', 'integer', '>=', 1, '<=', 1024}, me);
  require (opt.ProfileGrid, 'ProfileGrid', {'numeric'}, {'real', 'integer', '>=', 2, '<=', 1024}, me);
  if (~ any (numel (opt.ProfileGrid) == [1 3]) || prod (opt.ProfileGrid .* [1 1 1]) > 2^24)
    error ('velquor:velquor_molecules:ProfileGrid', ...
           '%s: ''ProfileGrid'' must be 1 or 3 numbers of points, 2^24 points at most', me);
  end
  require (opt.Large, 'Large', {'logical', 'numeric'}, {'scalar', 'real', 'nonnan'}, me);
  if (any (molecules(:) == 0) && strcmp (ex.Boundary, 'open') && strcmpi (opt.Engine, 'host'))
    error ('velquor:velquor_molecules:Engine', ...
           '%s: the host engine has no open volume (species at a concentration)', me);
  end
  % The work is bounded here too, for these molecules (the background and
  % the open volume only with molecule 0).
  door = ex;
  if (~ any (molecules(:) == 0))
    door.Background(:) = 0;
    for i = find (isnan (counted))
      door.Species(i).Concentration = 0;
    end
  end
  work_at_door (door, molecules(molecules > 0), logical (opt.Timestamps), logical (opt.Large), me);
  require (opt.Events, 'Events', {'logical', 'numeric'}, {'scalar', 'real', 'nonnan'}, me);
  if (strcmpi (opt.Engine, 'native'))
    [counts, times, molecule, state, events] = native_molecules (ex, double (molecules), double (seed), opt);
    return;
  end
  if (isfield (ex.Species, 'States') && ~ all (arrayfun (@(s) isempty (s.States), ex.Species)))
    error ('velquor:velquor_molecules:Engine', ...
           '%s: the host engine has no states: use ''Engine'', ''native''', me);
  end
  events = zeros (0, 4);

  guard = double_normals (strcmpi (opt.Normals, 'double'));
  counts = zeros (ex.Steps / ex.BinSteps, ex.Channels);
  pieces = cell (0, ex.Channels);
  who = cell (0, ex.Channels);
  last = cumsum ([ex.Species.Count]);
  k = ex.BinSteps;
  piece = k * max (1, floor (2^17 / k));      % whole bins
  for m = reshape (double (molecules), 1, [])
    if (m == 0)
      sp = [];                      % the background
      if (all (ex.Background == 0))
        continue;
      end
    else
      sp = ex.Species(find (m <= last, 1));
      if (sp.Brightness == 0)
        continue;                   % no photons, so no walk
      end
    end
    % Each piece's counts go into the result at once, in place: memory
    % holds the result and a piece.
    velquor_seed (double (seed), m);
    place = placement_stream (double (seed), m);
    P = [];
    for done = 0:piece:ex.Steps - 1
      n = min (piece, ex.Steps - done);
      [got, P, place, t] = walk_piece (ex, sp, done, n, P, place, opt);
      r = done / k + (1:rows (got))';
      counts(r, :) = counts(r, :) + got;
      pieces = [pieces; t];
      who = [who; cellfun(@(x) repmat (m, numel (x), 1), t, 'UniformOutput', false)];
      if (~ isempty (opt.Progress) && m > 0)
        opt.Progress (n);
      end
    end
  end
  times = cell (1, ex.Channels);
  molecule = cell (1, ex.Channels);
  for c = 1:ex.Channels
    times{c} = vertcat (zeros (0, 1), pieces{:, c});
    molecule{c} = vertcat (zeros (0, 1), who{:, c});
    state{c} = double (molecule{c} > 0);    % no states; 0 for the background
  end
end

function [counts, times, molecule, state, events] = native_molecules (ex, molecules, seed, opt)
  % The molecules that shine, as photonsim's table [index D B E] (with
  % states [index D B E graph], the graphs those of the species with
  % states); molecule 0, the background, as its row 0 (the channels'
  % summed rate, the acceptor's share E) and the open volume's species.
  last = cumsum ([ex.Species.Count]);
  [graphs, which] = state_graphs (ex);
  table = zeros (0, 5);
  open = zeros (0, 4);
  for m = reshape (molecules, 1, [])
    if (m == 0)
      rate = sum (ex.Background);
      if (rate > 0)
        table(end+1, :) = [0, 0, rate, ex.Background(end) / rate * (ex.Channels == 2), 0];
      end
      open = open_species (ex, which, ~ isempty (graphs));
      continue;
    end
    s = find (m <= last, 1);
    sp = ex.Species(s);
    if (sp.Brightness > 0)
      E = sp.Efficiency;
      if (isnan (E) || ex.Channels == 1)
        E = 0;
      end
      table(end+1, :) = [m, sp.D, sp.Brightness, E, which(s)];
    end
  end
  if (isempty (graphs))
    table = table(:, 1:4);
  end
  grid = [];
  if (any (table(:, 1) > 0) || ~ isempty (open))
    grid = profile_grid (ex, double (opt.ProfileGrid));
  end
  counted = [ex.Species.Count];
  [counts, times, molecule, state, events] = native_photons (ex, table, seed, logical (opt.Timestamps), ...
                                                             double (opt.Threads), grid, opt.Progress, ...
                                                             open, sum (counted(~ isnan (counted))) + 1, ...
                                                             graphs, logical (opt.Events));
end

function open = open_species (ex, which, graphs)
  % The open volume's species as photonsim's table [D B E c], c in
  % molecules/um^3 (1 nM = 0.602214076 um^-3, Avogadro's number times
  % 1e-24); with GRAPHS [D B E c graph], WHICH each species' graph.
  open = zeros (0, 4 + graphs);
  if (~ strcmp (ex.Boundary, 'open'))
    return;
  end
  for s = 1:numel (ex.Species)
    sp = ex.Species(s);
    E = sp.Efficiency;
    if (isnan (E) || ex.Channels == 1)
      E = 0;
    end
    row = [sp.D, sp.Brightness, E, sp.Concentration * 0.602214076];
    if (graphs)
      row(5) = which(s);
    end
    open(end+1, :) = row;
  end
end

function choose (v, name, allowed, me)
  if (~ (ischar (v) && any (strcmpi (v, allowed))))
    error (sprintf ('velquor:%s:%s', me, name), '%s: ''%s'' must be ''%s''', ...
           me, name, strjoin (allowed, ''' or '''));
  end
end

function [got, P, place, times] = walk_piece (ex, sp, done, n, P, place, opt)
  % The N steps of a molecule's walk after DONE steps, on from the end of
  % the last piece's positions P (none for the first): its counts (bins x
  % channels), its positions, the placement state advanced, and its photon
  % times (a row of one cell per channel; none unless asked for).  SP
  % empty is the background: the same expectation at every step, the
  % channels' rates as the shares, and no walk.
  k = ex.BinSteps;
  dt = ex.Step;
  if (isempty (sp))
    w = repmat (dt, n, 1);
    share = ex.Background;
    weights = [];                     % the steps are equal
  else
    share = 1;
    if (ex.Channels == 2)
      E = sp.Efficiency;
      if (isnan (E))
        E = 0;
      end
      share = [1 - E, E];
    end
    if (isempty (P))
      P = dyewalk (sp.D, ex.Radius, ex.Length, n * dt, dt);
    else
      P = dyewalk (sp.D, ex.Radius, ex.Length, n * dt, dt, P(:, end));
    end
    w = sp.Brightness * dt * double (reshape (profile_at (ex.Profile, P), [], 1));
    weights = w;
  end
  if (strcmpi (opt.Poisson, 'poisdraw'))
    got = bin_draws (w, k, share);
    steps = @() steps_in_bins (got, weights, k);
  else
    [got, steps] = photon_draws (w, k, share);
  end
  times = cell (0, ex.Channels);
  if (opt.Timestamps)
    [times, place] = photon_times (place, done, dt, steps);
  end
end

function w = profile_at (prof, P)
  % The Gaussians element by element in single precision (W needs no
  % more).  Not as a 1x3 by 3xn product: that is a BLAS call, which wakes
  % the BLAS's threads for every piece, and they spin on idle cores.
  switch (prof.Kind)
    case {'gaussian3d', 'gaussian2d'}
      a = single (-2 / prof.W0^2);
      c = single (-2 / prof.Z0^2);
      w = exp (a * (P(1,:).^2 + P(2,:).^2) + c * P(3,:).^2);
    otherwise
      w = prof.Eval (P(1,:), P(2,:), P(3,:));
      if (~ (isnumeric (w) || islogical (w)) || ~ isreal (w) || numel (w) ~= size (P, 2) ...
          || ~ all (w(:) >= 0 & w(:) <= 1))
        error ('velquor:velquor_molecules:Profile', ...
               'velquor_molecules: the profile must give one value in [0, 1] for each position');
      end
  end
end

%!shared ex
%! prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.3, 'Z0', 0.9);
%! sp = [velquor_species('D', 300, 'Count', 2, 'Brightness', 1e5, 'Efficiency', 0.25), ...
%!       velquor_species('D', 50, 'Count', 1, 'Brightness', 2e5)];
%! ex = velquor_experiment ('Radius', 0.8, 'Length', 2, 'Step', 1e-5, 'Duration', 3, ...
%!                          'BinSteps', 3, 'Profile', prof, 'Species', sp);
%!test
%! % Any partition of the molecules, in any order, gives the same photons;
%! % a molecule's photons do not depend on what ran before, nor on the
%! % native engine's threads.  The walks run in several pieces (300000
%! % steps), the last one short.  Each photon names its molecule.
%! for engine = {'host', 'native'}
%!   e = {'Engine', engine{1}};
%!   [n, t, w] = velquor_molecules (ex, 1:3, 11, 'Timestamps', true, e{:});
%!   [n3, t3, w3] = velquor_molecules (ex, 3, 11, 'Timestamps', true, e{:});
%!   [n21, t21] = velquor_molecules (ex, [2 1], 11, 'Timestamps', true, e{:}, 'Threads', 1);
%!   assert (isequal (n, n3 + n21));
%!   assert (isequal (sort (t{2}), sort ([t3{2}; t21{2}])));
%!   assert (size (n), [100000 2]);
%!   assert (all (sum (n) > 1000));
%!   assert (isequal (n, velquor_molecules (ex, 1:3, 11, e{:})));
%!   for c = 1:2
%!     assert (accumarray (ceil (t{c} / 3e-5), 1, [100000 1]), n(:, c));
%!     assert (size (w{c}), size (t{c}));
%!     assert (all (w3{c} == 3));
%!     assert (sort (t{c}(w{c} == 3)), sort (t3{c}));
%!   end
%!   assert (isempty (t3{2}));          % the species without E: donor only
%!   assert (! isequal (n, velquor_molecules (ex, 1:3, 12, e{:})));
%! end
%!test
%! % The progress function hears of every step.
%! text = evalc ('velquor_molecules (ex, [1 3], 1, ''Progress'', @(n) printf (''%d '', n));');
%! assert (sum (str2num (text)), 2 * 300000);
%!test
%! % No thread spins beside the walk: the process's CPU time stays near
%! % the wall time (a BLAS call per piece made it 14 times the wall time
%! % on 15 cores).  A guard against that cliff, not a measure of speed.
%! one = ex;
%! one.Species = one.Species(2);     % one channel now: its background
%! one.Background = one.Background(1);
%! velquor_molecules (one, 1, 1, 'Engine', 'host');
%! cpu = @() getrusage ().utime.sec + getrusage ().utime.usec / 1e6 ...
%!           + getrusage ().stime.sec + getrusage ().stime.usec / 1e6;
%! c0 = cpu ();  t0 = tic ();
%! velquor_molecules (one, 1, 2, 'Engine', 'host');
%! ratio = (cpu () - c0) / toc (t0);
%! assert (ratio < 1.5, 'CPU time %.2f times the wall time', ratio);
%!test
%! % Molecule 0, the background, is a share like the others: with it the
%! % counts are those of the molecules plus those of 0 alone, each photon
%! % marked 0, in both engines and both channels.
%! bg = setfield (ex, 'Background', [2e3 1e3]);
%! for engine = {'host', 'native'}
%!   e = {'Engine', engine{1}, 'Timestamps', true};
%!   [n, t, w] = velquor_molecules (bg, 0:3, 5, e{:});
%!   [n0, t0, w0] = velquor_molecules (bg, 0, 5, e{:});
%!   assert (isequal (n, n0 + velquor_molecules (bg, 1:3, 5, e{:})));
%!   assert (isequal (velquor_molecules (ex, 1:3, 5, e{:}), n - n0));
%!   % 2e3 and 1e3 photons/s over 3 s: Poisson counts.
%!   assert (sum (n0), [6e3 3e3], 5 * sqrt ([6e3 3e3]));
%!   for c = 1:2
%!     assert (all (w0{c} == 0) && numel (t0{c}) == sum (n0(:, c)));
%!     assert (sort (t{c}(w{c} == 0)), sort (t0{c}));
%!   end
%! end
%!test
%! % The work is bounded at the door, for the molecules asked for: a
%! % brightness of 10^15, a background of 10^12 with molecule 0 (without
%! % it the background is not drawn), unless 'Large'.
%! bright = ex;
%! bright.Species(2).Brightness = 1e15;
%! loud = setfield (ex, 'Background', [1e12 0]);
%! for c = {{bright, 3}, {loud, [0 1]}}
%!   try
%!     velquor_molecules (c{1}{1}, c{1}{2}, 1);
%!     error ('accepted');
%!   catch err
%!     assert (err.identifier, 'velquor:velquor_molecules:work');
%!     assert (! isempty (regexp (err.message, 'would walk \S+ molecule-steps, draw about \S+ photons')));
%!   end
%! end
%! assert (size (velquor_molecules (loud, 1, 1)), [1e5 2]);
%! dark = setfield (bright, 'Profile', velquor_profile ('Kind', 'custom', 'Function', @(x, y, z) 0 * x));
%! dark.Duration = 3e-3;
%! try
%!   velquor_molecules (dark, 3, 1);
%!   error ('accepted');
%! catch err
%!   assert (err.identifier, 'velquor:velquor_molecules:work');
%! end
%! % (On the host engine: the native one refuses 10^9 photons a step.)
%! assert (sum (velquor_molecules (dark, 3, 1, 'Large', true, 'Engine', 'host')), [0 0]);
%!error <MOLECULES> velquor_molecules (ex, 4, 1)
%!error <MOLECULES> velquor_molecules (ex, -1, 1)
%!error <Large> velquor_molecules (ex, 1, 1, 'Large', 'yes')
%!error <SEED> velquor_molecules (ex, 1, -1)
%!error <'Poisson' must be> velquor_molecules (ex, 1, 1, 'Poisson', 'fast')
%!error <'Normals' must be> velquor_molecules (ex, 1, 1, 'Normals', 'float')
%!error <'Engine' must be> velquor_molecules (ex, 1, 1, 'Engine', 'gpu')
%!error <Threads> velquor_molecules (ex, 1, 1, 'Threads', 0)
%!error <ProfileGrid> velquor_molecules (ex, 1, 1, 'ProfileGrid', [4 4])
%!error <EX must be> velquor_molecules (struct (), 1, 1)
%!error <one value in \[0, 1\]> velquor_molecules (setfield (ex, 'Profile', velquor_profile ('Kind', 'custom', 'Function', @(x, y, z) num2cell (x))), 1, 1)
%!error <one value in \[0, 1\]> velquor_molecules (setfield (ex, 'Profile', velquor_profile ('Kind', 'custom', 'Function', @(x, y, z) 0.5 + 0.1i + 0 * x)), 1, 1)
