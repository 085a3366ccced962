% A walk simulated in pieces, each dyewalk call started from the last stored
% position of the one before (as velquor_simulate walks), is the walk that
% one dyewalk call gives, and its displacements across the joints are
% ordinary steps.
1;  % a script with functions, not a function file

function [acc, last] = walk_in_pieces (D, R, H, T, dt, chunk, fold, acc, start)
  % round(T/dt) steps as dyewalk calls of at most CHUNK steps, each piece
  % handed to ACC = FOLD (ACC, P); without START the first piece starts
  % where dyewalk draws it.
  steps = round (T / dt);
  if (nargin < 9)
    start = [];
  end
  last = start;
  done = 0;
  while (done < steps)
    m = min (chunk, steps - done);
    if (isempty (last))
      P = dyewalk (D, R, H, m * dt, dt);
    else
      P = dyewalk (D, R, H, m * dt, dt, last);
    end
    assert (columns (P), m);
    last = P(:, end);
    acc = fold (acc, P);
    done = done + m;
  end
end

keep = @(acc, P) [acc, P];   % a fold that keeps every piece

% With the same seeds the pieces use the host's random numbers in the order
% one call uses them, so the two walks agree but for the rounding of the
% position to single precision at each joint. Walls near (many re-entries)
% and far, random and given start points, pieces that do and do not divide
% the walk.
cases = {
  % D      R    H    T    dt  chunk  start
  {1e-3,   1,   2,   1e5, 1,  1000,  []}
  {0.01,   1,   2,   1e5, 1,  777,   single([0.2 -0.3 0.9])}
  {1,      1e4, 2e4, 1e5, 1,  1000,  []}
};
for i = 1:numel (cases)
  [D, R, H, T, dt, chunk, p0] = cases{i}{:};
  clear dyewalk; rand ('state', 4); randn ('state', 4);
  if (isempty (p0))
    one = dyewalk (D, R, H, T, dt);
  else
    one = dyewalk (D, R, H, T, dt, p0);
  end
  clear dyewalk; rand ('state', 4); randn ('state', 4);
  chained = walk_in_pieces (D, R, H, T, dt, chunk, keep, zeros (3, 0, 'single'), p0);
  assert (size (chained), size (one));
  gap = max (abs (double (chained(:)) - double (one(:))));
  assert (gap <= 1e-5 * max (abs (double (one(:)))), 'case %d: the walks differ by %g', i, gap);
end

% Statistics, far from the walls (a walk of RMS size 800 from the centre of
% a cylinder of radius 1e4): the mean squared displacement over k steps is
% 6*D*k*dt. Displacements over disjoint stretches are independent, each
% |d|^2/(2*D*k*dt) chi-square with 3 degrees of freedom, so the mean of n of
% them has relative deviation sqrt(2/(3n)); the bounds are 5 of those.
D = 0.5; dt = 2; chunk = 1000; steps = 100000;
clear dyewalk; rand ('state', 11); randn ('state', 11);
P = double (walk_in_pieces (D, 1e4, 2e4, steps * dt, dt, chunk, keep, zeros (3, 0, 'single'), single ([0 0 0])));
for k = [1 3 10 100]
  d = diff (P(:, 1:k:end), 1, 2);
  n = columns (d);
  ratio = mean (sum (d.^2, 1)) / (6 * D * k * dt);
  assert (abs (ratio - 1) < 5 * sqrt (2 / (3 * n)), 'lag %d: MSD / 6Dt = %.4f', k, ratio);
end
% The joints alone: from the last position of a piece to the first of the
% next is one ordinary step.
j = chunk:chunk:steps - 1;
d = P(:, j + 1) - P(:, j);
ratio = mean (sum (d.^2, 1)) / (6 * D * dt);
assert (abs (ratio - 1) < 5 * sqrt (2 / (3 * numel (j))), 'joints: MSD / 6Dt = %.4f', ratio);
disp ('test_walk_pieces: all passed');
