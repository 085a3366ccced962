function p = states_stationary (R, exits)
  % The distribution p (a row, summing to 1) that the rates R (zero
  % diagonal, R(i,j) from i to j) and the total exit rates EXITS keep in
  % shape: p*G = lambda*p for G = R - diag (exits), lambda the eigenvalue
  % of largest real part.  Where every exit leads to another state of R
  % lambda is 0 and p is the stationary distribution; where some lead
  % elsewhere (into absorbing states) p is the quasi-stationary one, that
  % of the molecules still inside.  Returns [] where lambda is not simple,
  % i.e. where the rates do not fix one such distribution.
  n = rows (R);
  if (n == 1)
    p = 1;
    return;
  end
  G = R - diag (exits(:));
  lam = eig (G);
  [~, order] = sort (real (lam), 'descend');
  lam = lam(order);
  scale = max (abs (exits));
  tol = 1e-10 * max (scale, realmin);
  if (real (lam(2)) > real (lam(1)) - tol)
    p = [];
    return;
  end
  if (all (abs (sum (R, 2) - exits(:)) <= 1e-12 * max (exits(:), realmin)))
    % No leak: the null vector of G', by the linear equations with one of
    % them replaced by the normalisation.  This keeps the relative
    % accuracy of occupancies many decades below the largest.
    [~, k] = max (exits);
    A = G';
    A(k, :) = 1;
    b = zeros (n, 1);
    b(k) = 1;
    p = (A \ b)';
  else
    [V, L] = eig (G');
    [~, k] = max (real (diag (L)));
    p = real (V(:, k))';
  end
  p = max (p / sum (p), 0);
  p = p / sum (p);
end
