function [counts, times, molecule, state, events] = native_photons (ex, table, seed, stamps, threads, grid, progress, open, next, graphs, want_events)
  % Photons of the molecules TABLE ([index D B E] a row; index 0 is the
  % background: W = 1, it does not move) by the native engine photonsim,
  % on THREADS threads, from the profile GRID (from profile_grid).  The
  % run goes in calls of a few seconds' work at most, each of whole blocks
  % of steps, so that an interrupt is heard between them; the result does
  % not depend on how the calls are cut.  COUNTS is bins x channels; TIMES
  % and MOLECULE cells of one sorted column a channel (empty unless STAMPS).
  % PROGRESS (a function or []) hears of the molecule-steps of each call
  % (the background's aside: it does not walk).
  % OPEN (optional): the open volume's species, [D B E c] a row (c in
  % molecules/um^3), whose molecules are numbered from NEXT on.
  % GRAPHS (optional): the species' states, a cell of [K Kx B E D start]
  % (n x 2n+4), which a last column of TABLE and OPEN names (0: none).
  % STATE is a cell like TIMES: each photon's state (1 without states, 0
  % for the background); EVENTS (with WANT_EVENTS) the changes of state,
  % [time molecule from to] a row, from 0 for a molecule that starts or
  % enters.
  block = 16384;
  k = ex.BinSteps;
  counts = zeros (ex.Steps / k, ex.Channels);
  times = repmat ({zeros(0, 1)}, 1, ex.Channels);
  molecule = times;
  state = times;
  events = zeros (0, 4);
  if (nargin < 8)
    open = zeros (0, 4);
    next = 1;
  end
  if (nargin < 10)
    graphs = {};
  end
  if (nargin < 11)
    want_events = false;
  end
  n = rows (table);
  if (n == 0 && isempty (open))
    return;
  end
  kinds = struct ('gaussian3d', 1, 'gaussian2d', 2, 'custom', 3, 'uniform', 4);
  kind = kinds.(ex.Profile.Kind);
  w0 = ex.Profile.W0;
  z0 = ex.Profile.Z0;
  if (kind == 4)
    w0 = 1;  z0 = 1;      % W = 1: no radii
  end
  if (kind == 3)
    w0 = 1;  z0 = 1;
    if (isempty (grid))
      kind = 1;           % the background alone, whose W is 1 anyway
    end
  end
  P = [seed, ex.Radius, ex.Length, ex.Step, k, ex.Channels, threads, kind, w0, z0, stamps];
  % About 4e6 molecule-steps a thread a call (a fraction of a second),
  % from one block to 32.
  % (An open volume's molecules count as the cylinder's mean number.)
  held = sum (open(:, 4)) * pi * ex.Radius^2 * ex.Length;
  n = n + held;
  walking = sum (table(:, 1) > 0) + held;
  % and photonsim's bound of 2^27 expected photons a call (W <= 1) kept
  % clear of.
  bright = sum (table(:, 3)) + sum (open(:, 2) .* open(:, 4)) * pi * ex.Radius^2 * ex.Length;
  piece = block * max (1, min ([32, floor(4e6 * threads / (n * block)), ...
                                floor(2^25 / (bright * ex.Step * block))]));
  % The states' changes count against the call's bound as photons do.
  if (~ isempty (graphs))
    fast = max (cellfun (@(g) max (sum (g(:, 1:2 * rows (g)), 2)), graphs));
    piece = block * max (1, min (piece / block, floor (2^25 / (fast * ex.Step * block * max (1, n)))));
  end
  on = [];
  alive = [];
  parts = cell (0, 3 * ex.Channels);
  happened = cell (0, 1);
  for first = 0:piece:ex.Steps - 1
    steps = min (piece, ex.Steps - first);
    if (isempty (graphs))
      if (isempty (open))
        [c, on, t, m] = photonsim (P, table, on, first, steps, grid);
      else
        [c, on, t, m, alive, next] = photonsim (P, table, on, first, steps, grid, open, alive, next);
      end
      s = double (m > 0);
    else
      out = cell (1, 6 + 2 * ~ isempty (open) - ~ want_events);
      if (isempty (open))
        [out{:}] = photonsim (P, table, on, first, steps, grid, graphs);
        [c, on, t, m, s] = out{1:5};
      else
        [out{:}] = photonsim (P, table, on, first, steps, grid, open, alive, next, graphs);
        [c, on, t, m, alive, next, s] = out{1:7};
      end
      if (want_events)
        happened{end+1} = out{end};
      end
    end
    % The bins written in place, indexed by a range written out (a range
    % kept in a variable indexes several times slower); a call that starts
    % a bin has bins no earlier call touched.
    b = floor (first / k);
    r = size (c, 1);
    if (mod (first, k) == 0)
      counts(b + 1:b + r, :) = c;
    else
      counts(b + 1:b + r, :) = counts(b + 1:b + r, :) + c;
    end
    if (stamps)
      last = cumsum (sum (c, 1));
      from = [0, last(1:end-1)];
      part = cell (1, 3 * ex.Channels);
      for ch = 1:ex.Channels
        part{ch} = t(from(ch) + 1:last(ch));
        part{ex.Channels + ch} = m(from(ch) + 1:last(ch));
        part{2 * ex.Channels + ch} = s(from(ch) + 1:last(ch));
      end
      parts(end+1, :) = part;
    end
    if (~ isempty (progress))
      progress (round (max (walking, walking == 0) * steps));   % a background alone: its steps
    end
  end
  for ch = 1:ex.Channels
    times{ch} = vertcat (times{ch}, parts{:, ch});
    molecule{ch} = vertcat (molecule{ch}, parts{:, ex.Channels + ch});
    state{ch} = vertcat (state{ch}, parts{:, 2 * ex.Channels + ch});
  end
  events = vertcat (events, happened{:});
end
