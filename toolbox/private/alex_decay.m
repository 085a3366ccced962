function P = alex_decay (tau, k, u, T, irf)
  % The probability that a photon of a decay of lifetime TAU lands in the
  % TCSPC bins K (0-based, bin k covers [k u, (k+1) u)) of width U, when
  % each pulse of period T excites it through the IRF and decays longer
  % than the period wrap into the next periods: the nanotime is
  % (g + e) mod T, g drawn from the IRF and e from the exponential.
  %
  % IRF is a struct from alex_irf: 'gaussian' (Width sigma > 0, Offset mu),
  % whose bins are exact (the exponentially modified Gaussian, summed over
  % the periods), or 'bins' (Mass, the IRF's share in each bin 0, 1, ...
  % of the same grid, spread evenly within its bin, and Shift, s, that
  % moves it), exact for that piecewise-even IRF.
  k = double (k(:));
  switch (irf.Kind)
    case 'gaussian'
      P = gaussian_bins (tau, k, u, T, irf.Width, irf.Offset);
    case 'bins'
      P = even_bins (tau, k, u, T, irf.Mass(:), irf.Shift);
  end
  P = max (P, 0);
end

% The periodic exponentially modified Gaussian over the bins.  The
% survival 1 - H of the nanotime before wrapping, H its distribution,
% summed over the images x + n T, gives each bin; past the Gaussian the
% survival is a pure exponential, whose images make a geometric series.
function P = gaussian_bins (tau, k, u, T, sigma, mu)
  a = k * u;
  r = sigma / tau;
  % Images whose Gaussian part still matters; beyond nhi the tail.
  nlo = floor ((mu - 40 * sigma - (max (k) + 1) * u) / T) - 1;
  nhi = ceil ((mu + sigma * (40 + r) - min (k) * u) / T) + 1;
  P = zeros (size (k));
  for n = nlo:nhi
    P = P + survival (a + n * T, mu, sigma, tau) - survival (a + u + n * T, mu, sigma, tau);
  end
  % The exponential tail of images nhi+1, nhi+2, ...: survival exp(-(x - mu)/tau + r^2/2).
  x = a + (nhi + 1) * T - mu;
  P = P + exp (-x / tau + r^2 / 2) .* (-expm1 (-u / tau)) / (-expm1 (-T / tau));
end

% 1 - H(x) of the exponentially modified Gaussian, H = Phi(z) - exp(-z r
% + r^2/2) Phi(z - r), z = (x - mu)/sigma; erfcx keeps the product finite.
function s = survival (x, mu, sigma, tau)
  z = (x - mu) / sigma;
  r = sigma / tau;
  y = (r - z) / sqrt (2);
  term = zeros (size (z));
  low = y > 0;
  term(low) = 0.5 * exp (-z(low).^2 / 2) .* erfcx (y(low));
  term(~ low) = 0.5 * exp (-r * z(~ low) + r^2 / 2) .* erfc (y(~ low));
  s = 0.5 * erfc (z / sqrt (2)) + term;
end

% An IRF even within each bin, through the periodic decay: a bin j of the
% IRF reaches bin k with the weight K((k - j) u - s), the second
% difference of Q, the twice integrated periodic decay, over one bin.
function P = even_bins (tau, k, u, T, mass, s)
  N = numel (mass);
  lags = (-(N - 1):(max (k)))' * u - s;      % (k - j) u - s for all j, k
  K = kernel (lags, u, T, tau);
  % P(k) = sum_j mass(j) K(k - j), a linear convolution, by FFT.
  L = 2 ^ nextpow2 (N + numel (lags));
  full = real (ifft (fft (mass, L) .* fft (K, L)));
  P = full(k + N);
end

function K = kernel (d, u, T, tau)
  D = -expm1 (-T / tau);
  y = mod (d, T);
  y(y > T - u) = y(y > T - u) - T;           % near a pulse: the kink's form
  K = zeros (size (d));
  inner = y >= u;
  % Away from a pulse the decay is one exponential across the three edges.
  K(inner) = tau * exp (-y(inner) / tau) * 4 * sinh (u / (2 * tau))^2 / (u * D);
  z = y(~ inner);
  K(~ inner) = (Q (z + u, T, tau, D) - 2 * Q (z, T, tau, D) + Q (z - u, T, tau, D)) / u;
end

% The periodic decay's cumulative integrated once more, from 0, near 0.
function q = Q (x, T, tau, D)
  q = zeros (size (x));
  pos = x >= 0;
  q(pos) = (x(pos) + tau * expm1 (-x(pos) / tau)) / D;
  n = x(~ pos);
  q(~ pos) = -n + (n + tau * exp (-T / tau) * expm1 (-n / tau)) / D;
end
