function K = states_kinetic (A, r, tau, bin)
  % sum_k A(:,:,k) exp(-r_k tau) at the lags tau, numel(tau) x C x C;
  % with BIN, for counts in bins of that width at lags of whole bins: each
  % term times (sinh(x/2)/(x/2))^2, x = r BIN, its average over the pair.
  C = rows (A);
  tau = tau(:);
  f = ones (size (r));
  if (nargin > 3 && bin > 0)
    x = r * bin;
    big = abs (x) > 1e-6;
    f(big) = (2 * sinh (x(big) / 2) ./ x(big)).^2;
    f(~ big) = 1 + x(~ big).^2 / 12;
  end
  E = exp (-tau * r) .* f;                       % lags x modes
  K = real (E * reshape (A, C * C, []).');       % lags x C*C
  K = reshape (K, numel (tau), C, C);
end
