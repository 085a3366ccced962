function fit = fcs_state_fit (kind, tau, G, SE, offset, prof, range, me)
  % velquor_fit_fcs's models beyond free diffusion: 'triplet',
  % 'two-component' and 'kinetic' (the auto- and cross-correlations of two
  % FRET states, the columns of G, fitted together).  Each is fitted in
  % parameters that keep it well scaled (logarithms of times, the triplet's
  % T/(1-T) through its logarithm); the errors of the reported values come
  % from the fit's covariance through their derivatives.
  columns_of_G = 1;
  if (strcmp (kind, 'kinetic'))
    columns_of_G = 3;
  end
  if (columns_of_G == 1)
    require (G, 'G', {'numeric'}, {'real', 'vector', 'numel', numel(tau)}, me);
  else
    require (G, 'G', {'numeric'}, {'real', '2d', 'size', [numel(tau), 3]}, me);
  end
  t = repmat (double (tau(:)), 1, columns_of_G);
  y = reshape (double (G), [], columns_of_G);
  use = isfinite (y) & t >= range(1) & t <= range(2);
  w = ones (size (y));
  weighted = ~ isempty (SE);
  if (weighted)
    require (SE, 'SE', {'numeric'}, {'real', 'nonnegative', 'numel', numel(y)}, me);
    se = reshape (double (SE), size (y));
    use = use & isfinite (se) & se > 0;
    w = 1 ./ se;
  end
  fixed = ~ (ischar (offset) && strcmpi (offset, 'fit'));
  if (fixed)
    require (offset, 'Offset', {'numeric'}, {'real', 'finite', 'vector'}, me);
    if (~ any (numel (offset) == [1, columns_of_G]))
      error ('velquor:velquor_fit_fcs:Offset', '%s: ''Offset'' needs one value, or one per column of G', me);
    end
    offset = double (offset(:)') .* ones (1, columns_of_G);
  end
  free = [5, 5, 9](strcmp (kind, {'triplet', 'two-component', 'kinetic'})) - fixed * columns_of_G;
  if (nnz (use) <= free || any (sum (use, 1) < 3))
    error ('velquor:velquor_fit_fcs:G', '%s: %d usable lags for %d parameters', me, nnz (use), free);
  end
  col = repmat (1:columns_of_G, rows (y), 1)(use);
  t = t(use);
  y = y(use);
  w = w(use);
  shape = diffusion_shape (prof);

  % Starting values: given its times, each model is linear in the rest
  % (amplitudes and offsets), so a grid over the times, each point solved
  % by linear least squares, finds the start in the right valley.
  if (fixed)
    y0 = y - offset(col)(:);
  else
    y0 = y;
  end
  grid = exp (linspace (log (min (t) / 3), log (3 * max (t)), 24));
  [i1, i2] = ndgrid (1:numel (grid));
  pairs = grid([i1(:), i2(:)]);
  D = @(logTauD) prof.W0^2 / (4 * exp (logTauD));
  exponential = @(x, q) shape (x, q(1)) .* [1 + 0 * x, exp(-x / q(2))];
  switch (kind)
    case 'triplet'
      % G0 g(tau) (1 + T/(1-T) exp(-tau/TauT)) + Offset, p(3) = log T/(1-T).
      model = @(x, p, c) p(1) * shape (x, exp (p(2))) .* (1 + exp (p(3) - x / exp (p(4)))) + p(5);
      pairs = pairs(pairs(:, 2) < pairs(:, 1), :);
      start = @(pairs) triplet_start (linear_start (t, y0, w, col, ~ fixed, pairs, exponential));
      names = {'D', 'TauD', 'N', 'G0', 'T', 'TauT', 'Offset'};
      widths = ones (1, 7);
      values = @(p) [D(p(2)), exp(p(2)), 1 / p(1), p(1), 1 / (1 + exp (-p(3))), exp(p(4)), p(5)];
    case 'two-component'
      % G0 ((1-F) g(tau; TauD1) + F g(tau; TauD2)) + Offset, p(4) = logit F.
      model = @(x, p, c) p(1) * ((1 - 1 / (1 + exp (-p(4)))) * shape (x, exp (p(2))) ...
                                 + 1 / (1 + exp (-p(4))) * shape (x, exp (p(3)))) + p(5);
      pairs = pairs(pairs(:, 1) < pairs(:, 2), :);
      start = @(pairs) two_start (linear_start (t, y0, w, col, ~ fixed, pairs, ...
                                                @(x, q) [shape(x, q(1)), shape(x, q(2))]));
      names = {'D', 'TauD', 'F', 'N', 'G0', 'Offset'};
      widths = [2 2 1 1 1 1];
      values = @(p) [D(p(2)), D(p(3)), exp(p(2)), exp(p(3)), 1 / (1 + exp (-p(4))), 1 / p(1), p(1), p(5)];
    case 'kinetic'
      % Column c: G0(c) g(tau) (1 + A(c) exp(-k tau)) + Offset(c), with
      % A = [uD^2, uA^2, uD uA]: the cross amplitude is the geometric mean
      % of the autos', its sign that of uD uA.  So is the cross G0, as
      % each channel's background scales all its curves alike; that ties
      % the amplitudes down even where the relaxation is slower than the
      % diffusion.
      amp = @(p) [p(5)^2; p(6)^2; p(5) * p(6)];
      g0 = @(p) [p(1); p(2); sqrt(abs (p(1) * p(2)))];
      model = @(x, p, c) g0 (p)(c) .* shape (x, exp (p(3))) .* (1 + amp (p)(c) .* exp (-exp (p(4)) * x)) ...
                         + p(7:9)(c);
      start = @(pairs) kinetic_start (linear_start (t, y0, w, col, ~ fixed, pairs, exponential));
      names = {'D', 'TauD', 'Rate', 'TauK', 'Amplitude', 'G0', 'Offset'};
      widths = [1 1 1 1 3 3 3];
      values = @(p) [D(p(3)), exp(p(3)), exp(p(4)), exp(-p(4)), amp(p)', g0(p)', p(7:9)'];
  end
  % The start from the whole grid, and for the models with a relaxation
  % also from each decade of its time: the fit keeps the best.  A curve
  % whose relaxation hides under the diffusion has more than one valley.
  starts = {start(pairs)};
  if (~ strcmp (kind, 'two-component'))
    for decade = unique (round (log10 (pairs(:, 2))))'
      near = abs (log10 (pairs(:, 2)) - decade) <= 0.5;
      starts{end + 1} = start (pairs(near, :));
    end
  end
  n = numel (starts{1});
  dp = 1e-4 * ones (n, 1);
  if (fixed)
    dp(end - columns_of_G + 1:end) = 0;
  end
  chi2 = Inf;
  state = warning ('off', 'velquor:velquor_fit_fcs:convergence');
  for i = 1:numel (starts)
    p0 = starts{i};
    if (fixed)
      p0(end - columns_of_G + 1:end) = offset;
    end
    [pk, ck, chi2k, ~, cvgk] = lsq_fit (t, y, p0, @(x, p) model (x, p, col), w, dp, weighted, me);
    if (chi2k < chi2 || i == 1)
      [p, covp, chi2, cvg] = deal (pk, ck, chi2k, cvgk);
    end
  end
  warning (state);
  if (~ cvg)
    warning ('velquor:velquor_fit_fcs:convergence', '%s: the fit did not converge', me);
  end
  if (strcmp (kind, 'two-component') && p(3) < p(2))
    p = p([1 3 2 4 5]) .* [1; 1; 1; -1; 1];   % the faster component first
    covp = covp([1 3 2 4 5], [1 3 2 4 5]) .* ([1 1 1 -1 1]' * [1 1 1 -1 1]);
  end
  % Errors of the values: J covp J', J by central differences.
  v = values (p);
  J = zeros (numel (v), n);
  for i = find (dp ~= 0)'
    h = 1e-6 * max (1, abs (p(i)));
    e = zeros (n, 1);
    e(i) = h;
    J(:, i) = (values (p + e) - values (p - e))' / (2 * h);
  end
  vse = sqrt (max (diag (J * covp * J'), 0))';
  fit = struct ();   % names{i} takes widths(i) of the values
  at = 0;
  for i = 1:numel (names)
    k = at + (1:widths(i));
    fit.(names{i}) = v(k);
    fit.([names{i} 'se']) = vse(k);
    at = k(end);
  end
  fit.Chi2 = chi2;
  if (strcmp (kind, 'kinetic'))
    fit.Model = @(tt) reshape (model (repmat (tt(:), 3, 1), p, kron ((1:3)', ones (numel (tt), 1))), [], 3);
  else
    fit.Model = @(tt) model (tt, p, 1);
  end
  fit.Range = [min(t), max(t)];
end

function best = linear_start (t, y, w, col, offset, grid, basis)
  % The row q of GRID (times) whose basis(t, q), with a constant when
  % OFFSET, fits y best column by column by weighted linear least squares,
  % and b, each column's coefficients (one row per column, the constant
  % last, 0 where there is none).
  C = max (col);
  err = Inf;
  for i = 1:rows (grid)
    B = basis (t, grid(i, :));
    if (offset)
      B(:, end + 1) = 1;
    end
    c = zeros (C, columns (B) + ~ offset);
    e = 0;
    for k = 1:C
      rows_k = col == k;
      X = w(rows_k) .* B(rows_k, :);
      c(k, 1:columns (B)) = X \ (w(rows_k) .* y(rows_k));
      e = e + sum ((X * c(k, 1:columns (B))' - w(rows_k) .* y(rows_k)).^2);
    end
    if (e < err || i == 1)
      err = e;
      best = struct ('q', grid(i, :), 'b', c);
    end
  end
end

function p0 = triplet_start (s)
  [q, b] = deal (s.q, s.b);
  p0 = [b(1); log(q(1)); log(max (b(2) / b(1), 0.01)); log(q(2)); b(end)];
end

function p0 = two_start (s)
  [q, b] = deal (s.q, s.b);
  F = min (max (b(2) / (b(1) + b(2)), 0.02), 0.98);
  p0 = [b(1) + b(2); log(q(1)); log(q(2)); log(F / (1 - F)); b(end)];
end

function p0 = kinetic_start (s)
  [q, b] = deal (s.q, s.b);
  a = b(:, 2) ./ b(:, 1);
  uD = sqrt (max (a(1), 1e-4));
  uA = sign (a(3) + (a(3) == 0)) * sqrt (max (a(2), 1e-4));
  p0 = [abs(b(1:2, 1)); log(q(1)); -log(q(2)); uD; uA; b(:, end)];
end
