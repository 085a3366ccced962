function photonsim_calls (rounds)
  % Calls the photon engine photonsim ROUNDS times over: runs of a closed
  % cylinder continued from call to call (both Gaussians and a sampled
  % grid, a background, bins shared between calls), with and without the
  % photons' times, on one thread and on several (more than there are
  % molecules too), an open volume continued from its returned molecules,
  % the normals alone, and its refusals of bad arguments; cleared every
  % third round and called again; molecules with states (closed, open,
  % with their events), and refused graphs.  Meant to run under valgrind's memcheck
  % (tests/memcheck_octave.sh), so it checks only sizes and messages.
  for r = 1:rounds
    closed_runs ();
    open_run ();
    state_runs ();
    assert (size (photonsim (r, 1001)), [1001 1]);
    assert (size (photonsim (0, 0)), [0 1]);
    refusals ();
    if (mod (r, 3) == 0)
      clear photonsim;
    end
  end
  clear photonsim;
  closed_runs ();
  clear photonsim;
end

function closed_runs ()
  % [index D B E]: two molecules and the background (index 0).
  M = [1, 100, 2e5, 0.3; 2, 50, 1e5, 0; 0, 0, 2e4, 0.5];
  grid = reshape (linspace (0, 1, 60), 3, 4, 5);
  %        kind W0   Z0   times threads BinSteps
  runs = {1,   0.3, 0.9, 0,    1,      1;
          1,   0.3, 0.9, 1,    3,      5000;
          2,   0.4, 0,   1,    8,      7;
          3,   0,   0,   1,    2,      16384};
  for i = 1:rows (runs)
    [kind, w0, z0, times, threads, k] = runs{i, :};
    P = [i, 1, 2, 1e-5, k, 2, threads, kind, w0, z0, times];
    g = [];
    if (kind == 3)
      g = grid;
    end
    state = [];
    first = 0;
    for steps = [16384, 16384, 1000]
      [c, state, t, m] = photonsim (P, M, state, first, steps, g);
      assert (columns (c) == 2 && isequal (size (state), [4 3]));
      assert (numel (t) == sum (c(:)) * times && numel (m) == numel (t));
      first += 16384;
    end
  end
  % One channel, nothing but the background, and no molecules at all.
  P = [7, 1, 2, 1e-5, 3, 1, 2, 1, 0.3, 0.9, 1];
  [c, state, t] = photonsim (P, [0, 0, 5e4, 0], [], 0, 300, []);
  assert (columns (c) == 1 && numel (t) == sum (c));
  [c, state] = photonsim (P, zeros (0, 4), [], 0, 300, []);
  assert (size (c), [100 1]);
end

function state_runs ()
  % States: two FRET states of one D and three of unequal D, one bleached
  % by light ([K Kx B E D start] each), in a closed run continued from its
  % 6 x n state with its events, and in an open volume (8 x n); refused
  % graphs.
  two = [0 3e4 0 0 1e5 0.2 100 0.5; 2e4 0 0 0 1e5 0.8 100 0.5];
  %        K          Kx            B    E    D    start
  three = [0 0 0,     0 4e4 2e3,    3e5, 0.5, 200, 1;
           5e3 0 0,   0 0 0,        0,   0.5, 20,  0;
           0 0 0,     0 0 0,        0,   0.5, 100, 0];
  graphs = {two, three};
  M = [1, 0, 0, 0, 1; 2, 0, 0, 0, 2; 3, 100, 1e5, 0.5, 0; 0, 0, 2e4, 0.5, 0];
  P = [5, 1, 2, 1e-5, 3, 2, 3, 1, 0.3, 0.9, 1];
  state = [];
  first = 0;
  for steps = [16384, 1000]
    [c, state, t, m, s, e] = photonsim (P, M, state, first, steps, [], graphs);
    assert (isequal (size (state), [6 4]) && numel (s) == numel (t) && columns (e) == 4);
    first += 16384;
  end
  O = [100, 1e5, 0.2, 5, 1];
  alive = [];
  next = 4;
  state = [];
  first = 0;
  for steps = [16384, 50]
    [c, state, t, m, alive, next, s, e] = photonsim (P, M, state, first, steps, [], O, alive, next, graphs);
    assert ((rows (alive) == 8 || isempty (alive)) && numel (s) == numel (t));
    first += 16384;
  end
  for g = {{two(:, 1:7)}, {[1 two(1, 2:end); two(2, :)]}, 3}
    try
      photonsim (P, M, [], 0, 10, [], g{1});
      error ('photonsim_calls: a bad graph accepted');
    catch err
      assert (strncmp (err.message, 'photonsim:', 10), err.message);
    end
  end
end

function open_run ()
  % An open volume: [D B E c] a row, its molecules continued from the
  % returned 6 x n state, numbered on from NEXT; with a counted molecule.
  P = [3, 0.8, 1.6, 1e-5, 4, 2, 3, 1, 0.3, 0.9, 1];
  O = [100, 1e5, 0.2, 5; 300, 5e4, 0.6, 2];
  M = [1, 100, 1e5, 0.5];
  state = [];
  alive = [];
  next = 2;
  first = 0;
  for steps = [16384, 20000, 50]
    [c, state, t, m, alive, next] = photonsim (P, M, state, first, steps, [], O, alive, next);
    assert (rows (alive) == 6 || isempty (alive));
    assert (numel (t) == sum (c(:)) && numel (m) == numel (t));
    first += 16384 * ceil (steps / 16384);
  end
end

function refusals ()
  P = [1, 1, 2, 1e-5, 1, 2, 2, 1, 0.3, 0.9, 0];
  M = [1, 100, 1e5, 0.3];
  O = [100, 1e5, 0.2, 5];
  at = @(v, i, x) subsasgn (v, substruct ('()', {i}), x);
  bad = {{P, M, []};
         {P(1:10), M, [], 0, 10, []};
         {single(P), M, [], 0, 10, []};
         {complex(P), M, [], 0, 10, []};
         {at(P, 1, -1), M, [], 0, 10, []};
         {at(P, 2, 0), M, [], 0, 10, []};
         {at(P, 4, NaN), M, [], 0, 10, []};
         {at(P, 5, 0.5), M, [], 0, 10, []};
         {at(P, 6, 3), M, [], 0, 10, []};
         {at(P, 7, 0), M, [], 0, 10, []};
         {at(P, 8, 5), M, [], 0, 10, []};
         {at(P, 9, 0), M, [], 0, 10, []};
         {at(P, 10, 0), M, [], 0, 10, []};
         {at(P, 11, 2), M, [], 0, 10, []};
         {P, M(:, 1:3), [], 0, 10, []};
         {P, [1, 100, 1e5, 2], [], 0, 10, []};
         {P, [1.5, 100, 1e5, 0], [], 0, 10, []};
         {P, [1, -1, 1e5, 0], [], 0, 10, []};
         {P, [1, 1e30, 1e5, 0], [], 0, 10, []};
         {P, [1, 100, 1e15, 0], [], 0, 16384, []};
         {P, M, zeros(3, 1), 16384, 10, []};
         {P, M, [5; 0; 0; 1], 16384, 10, []};
         {P, M, [0; 0; 0; -1], 16384, 10, []};
         {P, M, [], 16384, 10, []};
         {P, M, [], 100, 10, []};
         {P, M, [], 0, 0, []};
         {P, M, [], 0, 524289, []};
         {P, M, [], 0, 10, ones(2, 2, 2)};
         {at(P, 8, 3), M, [], 0, 10, ones(2, 2)};
         {at(P, 8, 3), M, [], 0, 10, ones(1, 2, 2)};
         {at(P, 8, 3), M, [], 0, 10, 2 * ones(2, 2, 2)};
         {P, M, [], 0, 10, [], O(:, 1:3), [], 1};
         {P, M, [], 0, 10, [], at(O, 4, 0), [], 1};
         {P, M, [], 0, 10, [], O, ones(6, 1), 1};
         {P, M, [0; 0; 0; 1], 16384, 10, [], O, ones(5, 1), 1};
         {P, M, [0; 0; 0; 1], 16384, 10, [], O, [0; 0; 0; 1; 1; 3], 1};
         {P, M, [], 0, 10, [], O, [], 0};
         {P, M, [], 0, 10, [], [100, 1e5, 0, 1e9], [], 1};
         {-1, 10};
         {1, 2^40};
         {1, 'a'}};
  for i = 1:numel (bad)
    try
      photonsim (bad{i}{:});
      error ('photonsim_calls: refusal %d accepted', i);
    catch err
      assert (strncmp (err.message, 'photonsim:', 10), 'refusal %d: %s', i, err.message);
    end
  end
  % Too many outputs, in both forms.
  for call = {{P, M, [], 0, 10, []}, {1, 10}}
    try
      [a, b, c, d, e] = photonsim (call{1}{:});
      error ('photonsim_calls: five outputs accepted');
    catch err
      assert (strncmp (err.message, 'photonsim:', 10), err.message);
    end
  end
end
