function [counts, steps] = photon_draws (w, k, share)
  % Exact counts for a piece of whole bins of K steps whose steps have the
  % expectations W (a column), times SHARE(c) in channel c: the photons of
  % a channel are one Poisson count of the piece's summed expectation,
  % each in a step drawn in proportion to W.  The bins' counts are then
  % independent Poisson counts of their own expectations, at a cost that
  % follows the photons, not the steps.  COUNTS is bins x channels, STEPS
  % a cell of the photons' steps within the piece, one column per channel.
  C = cumsum (w);
  n = numel (w);
  counts = zeros (n / k, numel (share));
  steps = cell (1, numel (share));
  for c = 1:numel (share)
    N = poisson_counts (share(c) * C(end), 'exact');
    s = min (n, interval_of (C, C(end) * rand (N, 1)) + 1);
    counts(:, c) = accumarray (ceil (s / k), 1, [n / k, 1]);
    steps{c} = s;
  end
end
