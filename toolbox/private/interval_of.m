function j = interval_of (C, x)
  % For each x, the largest j with C(j) <= x (0 below C(1)), C a
  % nondecreasing column: step j + 1 is the one whose share of the
  % cumulative sums C holds x.
  if (exist ('OCTAVE_VERSION', 'builtin'))
    j = lookup (C, x);
  else
    [~, j] = histc (x, [C; Inf]);             % MATLAB has no lookup
  end
end
