function n = poisson_counts (lambda, mode)
  % Poisson counts for the expectations LAMBDA (a double column) with
  % poisdraw.  'design': poisdraw as it is, exact below 36 and from 36 on
  % its truncated normal approximation (mean about lambda - 0.5).
  % 'exact': a rate of 35 or more is split into p = floor(lambda/35) + 1
  % equal parts, each below 35 also after rounding to single, drawn
  % separately and added: a sum of independent Poisson counts is a Poisson
  % count of the summed rate, so every count is exact, at a cost that
  % grows with lambda.
  if (strcmp (mode, 'design'))
    n = double (poisdraw (single (lambda)));
    return;
  end
  parts = floor (lambda / 35) + 1;
  split = parts > 1;
  if (~ any (split))
    n = double (poisdraw (single (lambda)));
    return;
  end
  n = zeros (size (lambda));
  n(~ split) = poisdraw (single (lambda(~ split)));
  which = find (split);
  owner = reshape (repelem (1:numel (which), parts(which)), [], 1);
  piece = lambda(which) ./ parts(which);
  n(which) = accumarray (owner, double (poisdraw (single (piece(owner)))));
end
