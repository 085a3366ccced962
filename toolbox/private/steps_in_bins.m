function steps = steps_in_bins (n, w, k)
  % Steps for the photons of bins of K steps, N holding their counts
  % (bins x channels): in each bin a photon's step is drawn in proportion
  % to the steps' expectations W (a column, one per step; [] for equal
  % ones).  Step numbers count from the first step of the first bin.
  steps = cell (1, size (n, 2));
  if (~ isempty (w) && k > 1)
    C = cumsum (w);
    edge = [0; C(k:k:end)];                  % C at the bins' ends
  end
  for c = 1:size (n, 2)
    b = reshape (repelem (1:size (n, 1), n(:, c)), [], 1);
    if (k == 1)
      steps{c} = b;
    elseif (isempty (w))
      steps{c} = (b - 1) * k + min (k, floor (k * rand (size (b))) + 1);
    else
      lo = edge(b);
      target = lo + rand (size (b)) .* (edge(b + 1) - lo);
      steps{c} = max ((b - 1) * k + 1, min (b * k, interval_of (C, target) + 1));
    end
  end
end
