function [t, place] = photon_times (n, w, k, offset, dt, place)
  % Times (s) of the photons of a piece of whole bins of K steps that
  % starts after OFFSET steps of DT: N holds the counts, bins x channels.
  % A photon lies in a step of its bin drawn in proportion to the steps'
  % expectations W (a column, one per step; [] for equal ones), at a
  % uniform time within the step.  The draws come from the rand state
  % PLACE, which is returned advanced; the caller's rand state is kept.
  saved = rand ('state');
  rand ('state', place);
  t = cell (1, columns (n));
  if (~ isempty (w) && k > 1)
    C = cumsum (w);
    edge = [0; C(k:k:end)];                  % C at the bins' ends
  end
  for c = 1:columns (n)
    b = repelem ((1:rows (n))', n(:, c));
    if (k == 1)
      step = b;
    elseif (isempty (w))
      step = (b - 1) * k + min (k, floor (k * rand (size (b))) + 1);
    else
      lo = edge(b);
      target = lo + rand (size (b)) .* (edge(b + 1) - lo);
      step = max ((b - 1) * k + 1, min (b * k, lookup (C, target) + 1));
    end
    t{c} = (offset + step - rand (size (b))) * dt;
  end
  place = rand ('state');
  rand ('state', saved);
end
