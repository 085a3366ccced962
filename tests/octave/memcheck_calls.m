function memcheck_calls (rounds)
  % Calls both functions (and the correlator mtcorrelate) ROUNDS times over
  % with valid and invalid arguments, clears them every few rounds and calls
  % them again, with the host's own
  % generators and with shadowing ones that misbehave (shadow/). Meant to
  % run under valgrind's memcheck (tests/memcheck_octave.sh), so it checks
  % only classes, sizes and messages: valgrind computes x87 arithmetic in
  % double precision.
  global velquor_shadow
  shadow_dir = fullfile (fileparts (mfilename ('fullpath')), 'shadow');
  warning ('off', 'Octave:shadowed-function');
  for r = 1:rounds
    valid_calls ();
    invalid_calls ();
    if (mod (r, 3) == 0)
      addpath (shadow_dir);
      shadowed_calls (r);
      rmpath (shadow_dir);
      velquor_shadow = struct ();
    end
    if (mod (r, 4) == 0)
      clear dyewalk poisdraw;
    end
  end
  clear dyewalk poisdraw mtcorrelate;
  valid_calls ();
  clear dyewalk poisdraw mtcorrelate;
end

function valid_calls ()
  evalc ('dyewalk');
  assert (size (dyewalk (1, 1, 2, 20, 1)), [3 20]);
  assert (size (dyewalk (single (0.01), 1, 2, 30, 1, single ([0.5; 0; -1]))), [3 30]);
  assert (size (dyewalk (5000, 1, 2, 40, 1, single ([1 0 0]))), [3 40]);  % every step re-enters
  assert (size (dyewalk (1, 1, 2, 0.4, 1)), [3 0]);
  assert (size (dyewalk (1, 1, 2, Inf, 1)), [3 0]);
  assert (size (dyewalk (1, 1e-46, 2, 5, 1)), [3 5]);
  dyewalk (1, 1, 2, 3, 1);
  assert (size (dyewalk (sparse (1), 1, 2, 3, 1)), [3 3]);  % sparse double is double
  c = poisdraw (single ([NaN 0 -0 -1 -Inf 1e-45 0.5 3 35.999996 36 100 1e30 Inf]));
  assert (size (c), [1 13]);
  assert (size (poisdraw (ones (2, 3, 4, 'single'))), [2 3 4]);
  assert (size (poisdraw (zeros (0, 3, 'single'))), [0 3]);
  assert (class (poisdraw (single (7))), 'single');
  poisdraw (single ([2; 40]));
  % Enough draws to use up blocks of both pools and of dyewalk's, so that
  % refills replace them.
  poisdraw (repmat (single ([1e-30 100]), 1, 40000));
  dyewalk (5000, 1, 2, 22000, 1, single ([0 0 0]));
  % The correlator: sparse and dense traces, photons, pieces, cross.
  x = zeros (5000, 1);
  x(7:41:end) = 1;
  assert (columns (mtcorrelate (x, [], 8, 100)), 6);
  [R, G] = mtcorrelate (x + 1, x, 16, 4000, [], 7);
  assert (size (G), [rows(R), 7]);
  [R, G] = mtcorrelate ([0; 3; 3; 90], [1; 2], 8, 50, 100, 3);
  assert (size (G), [rows(R), 3]);
  assert (size (mtcorrelate (zeros (3, 1), [], 8, 5)), [2 6]);
  % velquor_correlate's call: options in a cell, counts of another class,
  % photon times, the standard errors.
  [tau, G, se, Gs] = mtcorrelate (single (x), x, {'BinTime', 1, 'maxlag', 200, 'Segments', 4});
  assert (size (Gs), [rows(tau), 4]);
  [tau, G] = mtcorrelate ([0.5; 3; 3; 90], [], {struct('BinTime', 1, 'Timestamps', true), 'Duration', 100});
  assert (size (G), size (tau));
end

function invalid_calls ()
  expect_error (@() dyewalk (1, 2, 3, 4), 'Invalid number of inputs.');
  expect_error (@() dyewalk (1, 2, 3, 4, 5, 6, 7, 8), 'Invalid number of inputs.');
  expect_error (@() two_outputs (@dyewalk, 1, 1, 2, 3, 1), 'Invalid number of outputs.');
  bad = {0, -0, -1, -Inf, NaN, 1i, int32(1), true, 'a', [], [1 2], {1}, struct('a', 1), ...
         single([]), sparse(0), sparse([1 1]), @sin};
  for k = 1:numel (bad)
    expect_error (@() dyewalk (1, bad{k}, 2, 3, 1), 'Positive real scalar expected.');
  end
  for p0 = {[0 0 0], single([0 0]), single([0 0 0]) + 1i, single([NaN 0 0]), ...
            single([1 + 2^-21, 0, 0]), single([0, 0, 1 + 2^-23]), {1}, int8([0 0 0])}
    expect_error (@() dyewalk (1, 1, 2, 3, 1, p0{1}), 'Invalid start point.');
  end
  expect_error (@() poisdraw (), 'Invalid number of inputs.');
  expect_error (@() poisdraw (single (1), single (2)), 'Invalid number of inputs.');
  expect_error (@() two_outputs (@poisdraw, single (1)), 'Too many output arguments.');
  for lambda = {5, int32(5), single(1 + 2i), 'a', true, {single(1)}, struct('a', 1), sparse(1)}
    expect_error (@() poisdraw (lambda{1}), 'Lambda must be real single(s).');
  end
  expect_error (@() mtcorrelate (1), 'Invalid number of inputs.');
  expect_error (@() mtcorrelate (single (1:3), [], 8, 1), 'Real double vectors expected.');
  expect_error (@() mtcorrelate ([1 NaN 2 zeros(1, 40)], [], 8, 1), 'Finite nonnegative counts expected.');
  expect_error (@() mtcorrelate ([3 1], [], 8, 1, 5), ...
                'Ascending whole bin indices below the number of bins expected.');
  expect_error (@() mtcorrelate (1:9, [], {'BinTime', 1, 'Bogus'}), ...
                'velquor_correlate: option ''Bogus'' has no value (expected name-value pairs with the names BinTime, Timestamps, LagsPerOctave, MaxLag, Segments, Duration)');
  expect_error (@() mtcorrelate ([3 1], [], {'BinTime', 1, 'Timestamps', 1}), 'velquor_correlate: timestamps must be sorted');
  expect_error (@() mtcorrelate (int8 ([1 -1 2]), [], {'BinTime', 1}), ...
                'velquor_correlate: X and Y must hold finite nonnegative counts');
end

function shadowed_calls (r)
  % Fresh pools, so that each misbehaving generator is met.
  global velquor_shadow
  modes = {'nothing', 'double', 'short', 'transposed', 'complex', 'int', 'ones', 'twos', ...
           'inf', 'nan', 'negative', 'error'};
  mode = modes{1 + mod (r, numel (modes))};
  for name = {'rand', 'randn'}
    clear dyewalk poisdraw;
    velquor_shadow = struct (name{1}, mode);
    try
      dyewalk (1, 1, 2, 10, 1);
    catch
    end
    try
      poisdraw (single ([1 2 100 200]));
    catch
    end
  end
  clear dyewalk poisdraw;
end

function two_outputs (f, varargin)
  [a, b] = f (varargin{:});
end
