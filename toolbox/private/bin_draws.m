function counts = bin_draws (w, k, share)
  % 'design' counts, for a piece of whole bins of K steps whose steps
  % have the expectations W (a column), times SHARE(c) in channel c:
  % poisdraw as it is on each bin's expectation.
  lambda = sum (reshape (w, k, []), 1)';
  counts = zeros (numel (lambda), numel (share));
  for c = 1:numel (share)
    counts(:, c) = poisson_counts (share(c) * lambda, 'design');
  end
end
