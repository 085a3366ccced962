% poisdraw in GNU Octave: messages, classes and shapes, the answers for
% non-positive rates, reproducibility and pools separate from dyewalk's.

expect_error (@() poisdraw (), 'Invalid number of inputs.');
expect_error (@() poisdraw (single (1), single (2)), 'Invalid number of inputs.');
function two_outputs (varargin)
  [a, b] = poisdraw (varargin{:});
end
expect_error (@() two_outputs (single (1)), 'Too many output arguments.');
expect_error (@() two_outputs (single (1), 2), 'Invalid number of inputs.');
for lambda = {5, int32(5), single(1 + 2i), 'a', true, {single(1)}}
  expect_error (@() poisdraw (lambda{1}), 'Lambda must be real single(s).');
end

for dims = {[0 0], [0 3], [2 3 4], [1 1], [7 1]}
  out = poisdraw (ones (dims{1}, 'single'));
  assert (class (out), 'single');
  assert (isreal (out));
  assert (size (out), dims{1});
end

% Non-positive rates draw nothing and come back with fixed bit patterns.
out = poisdraw (single ([NaN 0 -0 -1 -Inf -realmin('single')]));
bits = typecast (out, 'uint32');
assert (isnan (out(1)));
assert (bits(2:end), uint32 ([0 hex2dec('80000000') hex2dec('FFC00000') hex2dec('FFC00000') hex2dec('FFC00000')]));

% Counts are whole numbers, from both methods.
lambda = single ([0.5 3 35.9 36 100 1e4]);
c = poisdraw (repmat (lambda, 1000, 1));
assert (all (c(:) == round (c(:))));
assert (all (c(:) >= 0));
assert (abs (mean (c(:, 6)) - 1e4) < 20);

% Reproducible after clear and reseeding.
L = single (linspace (0, 60, 5000));
clear poisdraw; rand ('state', 3); randn ('state', 3);
a = poisdraw (L);
clear poisdraw; rand ('state', 3); randn ('state', 3);
b = poisdraw (L);
assert (isequal (a, b));
assert (! isequal (poisdraw (L), a));

% dyewalk draws from pools of its own: a dyewalk call in between leaves
% poisdraw's sequence as it was (L is small enough for both calls to draw
% from the first blocks).
L = single (linspace (0, 60, 500));
clear poisdraw dyewalk; rand ('state', 5); randn ('state', 5);
x1 = poisdraw (L); x2 = poisdraw (L);
clear poisdraw dyewalk; rand ('state', 5); randn ('state', 5);
y1 = poisdraw (L);
dyewalk (1, 1, 2, 10, 1);
y2 = poisdraw (L);
assert (isequal (x1, y1) && isequal (x2, y2));
disp ('test_poisdraw: all passed');
