% dyewalk in GNU Octave: banner, messages, classes and sizes, start points,
% and how results follow the host's rand/randn state.

banner = evalc ('dyewalk');
assert (banner, sprintf ('\nSingle molecule trajectory (free Brownian motion).\n\n\tdyewalk 1.0.0.36, part of the Velquor simulator.\n\n'));

% Messages, and which check wins.
expect_error (@() dyewalk (1, 2, 3, 4), 'Invalid number of inputs.');
expect_error (@() dyewalk (1, 2, 3, 4, 5, 6, 7), 'Invalid number of inputs.');
expect_error (@() dyewalk ({}), 'Invalid number of inputs.');
function two_outputs (varargin)
  [a, b] = dyewalk (varargin{:});
end
expect_error (@() two_outputs (1, 1, 1, 1, 1), 'Invalid number of outputs.');
expect_error (@() two_outputs (1, 1, 1, 1), 'Invalid number of inputs.');
bad = {0, -0, -1, -Inf, NaN, 1i, int32(1), true, 'a', [], [1 2], {1}, struct('a', 1), single([])};
for k = 1:numel (bad)
  for pos = 1:5
    args = {1, 1, 2, 1, 1};
    args{pos} = bad{k};
    expect_error (@() dyewalk (args{:}), 'Positive real scalar expected.');
  end
end
for p0 = {[0 0 0], single([0 0]), single([0 0 0 0]), single([0 0 0]) + 1i, single([NaN 0 0]), ...
          single([1 + 2^-21, 0, 0]), single([0, 0, 1 + 2^-23]), {1}}
  expect_error (@() dyewalk (1, 1, 2, 3, 1, p0{1}), 'Invalid start point.');
end

% Classes and sizes.
p = dyewalk (1, 1, 2, 10, 1);
assert (class (p), 'single');
assert (isreal (p));
assert (size (p), [3 10]);
assert (size (dyewalk (single (1), 1, 2, 2.5, 1)), [3 3]);
assert (size (dyewalk (1, 1, 2, 2.4, 1)), [3 2]);
assert (size (dyewalk (1, 1, 2, 0.4, 1)), [3 0]);
assert (size (dyewalk (1, 1, 2, Inf, 1)), [3 0]);
assert (size (dyewalk (1, 1, 2, 3e9, 1)), [3 0]);
assert (size (dyewalk (1, 1, 2, 1, Inf)), [3 0]);
assert (size (dyewalk (1, 1, 2, 5, 1, single ([1 0 0]'))), [3 5]);
assert (size (dyewalk (1, 1, 2, 5, 1, single ([0 0 1]))), [3 5]);
assert (size (dyewalk (1, 1, 2, 5, 1, single ([1 + 3*2^-23, 0, 0]))), [3 5]);
ans = 0;
dyewalk (1, 1, 2, 4, 1);  % no output requested: the result still goes to ans
assert (size (ans), [3 4]);

% Every stored position lies in the cylinder.
p = dyewalk (0.01, 1, 2, 200000, 1);
assert (inside_cylinder (p, 1, 2));

% Six arguments and a walk that stays inside use only randn: the same randn
% state gives the same trajectory.
randn ('state', 42);
a = dyewalk (1e-6, 10, 10, 1000, 1, single ([0.5 -0.5 1]));
randn ('state', 42);
b = dyewalk (1e-6, 10, 10, 1000, 1, single ([0.5 -0.5 1]));
assert (isequal (a, b));
c = dyewalk (1e-6, 10, 10, 1000, 1, single ([0.5 -0.5 1]));
assert (! isequal (a, c));

% The random start point comes from the pooled rand samples: reseeding
% alone does not repeat it, but clearing the function (which releases the
% pools) and reseeding does.
start = @() dyewalk (1e-40, 1, 2, 1, 1);
clear dyewalk;
rand ('state', 7); randn ('state', 7);
s1 = start ();
rand ('state', 7); randn ('state', 7);
s2 = start ();
assert (! isequal (s1, s2));
clear dyewalk;
rand ('state', 7); randn ('state', 7);
s3 = start ();
assert (isequal (s1, s3));
assert (inside_cylinder (s1, 1, 2));
disp ('test_dyewalk: all passed');
