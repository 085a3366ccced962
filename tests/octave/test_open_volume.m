% The open volume against theory computed here: molecules at density c
% (per um^3) in an unbounded solution, seen through the cylinder.
%  - the number of molecules in the cylinder and in a central region is
%    Poisson with mean c V (mean, and variance over mean);
%  - the photon rate is c B int W dV;
%  - G(tau) = g(tau)/(c V_eff), with no offset, over 1-100 tauD;
%  - Mandel's Q in bins of one step is B dt int W^2 / int W (a Poisson
%    number of molecules; a fixed number would give B dt (int W^2 / int W
%    - int W / V)).
1;

function [N, inner] = numbers (R, H, D, dt, c, samples)
  % Molecules in the cylinder and in its central quarter (half the
  % radius, half the length), from photonsim's open state after each of
  % SAMPLES calls of one block (16384 steps: long enough that the samples
  % are independent).
  P = [3, R, H, dt, 1, 1, 4, 1, 0.1, 0.1, 0];
  alive = [];  next = 1;  state = zeros (4, 0);
  N = zeros (samples, 1);  inner = N;
  for i = 1:samples
    [~, state, ~, ~, alive, next] = photonsim (P, zeros (0, 4), state, (i - 1) * 16384, 16384, [], ...
                                               [D, 0, 0, c], alive, next);
    N(i) = columns (alive);
    inner(i) = sum (alive(1, :).^2 + alive(2, :).^2 < R^2 / 4 & abs (alive(3, :)) < H / 4);
  end
end

% Counts: Poisson with mean c V, in the whole cylinder and in a quarter of
% it (4 standard errors; the variance over mean within 4 of its errors,
% sqrt(2/n) for a Poisson count).
R = 0.6;  H = 1.2;  D = 400;  dt = 2e-5;  c = 20;  n = 600;
[N, inner] = numbers (R, H, D, dt, c, n);
V = pi * R^2 * H;
for k = {{N, V, 'cylinder'}, {inner, V / 8, 'central region'}}
  [x, v, what] = k{1}{:};
  printf ('%s: mean %.3f (c V = %.3f +- %.3f), variance/mean %.3f +- %.3f\n', what, mean (x), ...
          c * v, sqrt (c * v / n), var (x) / mean (x), sqrt (2 / n));
  assert (abs (mean (x) - c * v) < 4 * sqrt (c * v / n), 'mean number in the %s', what);
  assert (abs (var (x) / mean (x) - 1) < 4 * sqrt (2 / n), 'variance/mean in the %s', what);
end

% Photons: a 3D Gaussian well inside the cylinder, 1 nM = 0.602214076/um^3.
w0 = 0.25;  z0 = 0.75;  B = 1e5;  cn = 5;
prof = velquor_profile ('Kind', 'gaussian3d', 'W0', w0, 'Z0', z0);
sp = velquor_species ('D', 100, 'Concentration', cn, 'Brightness', B);
ex = velquor_experiment ('Radius', 1.25, 'Length', 4, 'Step', 1e-5, 'Duration', 20, ...
                         'Profile', prof, 'Species', sp);
S = velquor_simulate (ex, 'Seed', 5, 'Progress', false);
c = cn * 0.602214076;
W1 = (pi / 2)^1.5 * w0^2 * z0 * erf (sqrt (2) * 1.25 / w0)^2 * erf (sqrt (2) * 2 / z0);
blocks = mean (reshape (S.Counts, [], 20), 1) / ex.Step;
printf ('rate %.0f +- %.0f, theory c B int W = %.0f\n', mean (blocks), std (blocks) / sqrt (20), c * B * W1);
assert (abs (mean (blocks) - c * B * W1) < 4 * std (blocks) / sqrt (20));

% Correlation: g/(c V_eff) with V_eff = pi^1.5 w0^2 z0, averaged over the
% lags of each decade from 1 to 100 tauD, against its error from 10
% pieces; a closed cylinder's offset of -1/N (N = c V) lies outside.
tauD = w0^2 / (4 * 100);
[tau, G, se] = velquor_correlate (S.Counts, [], 'BinTime', ex.BinTime, 'MaxLag', 100 * tauD, 'Segments', 10);
g = 1 ./ ((1 + tau / tauD) .* sqrt (1 + tau / (tauD * (z0 / w0)^2))) / (c * pi^1.5 * w0^2 * z0);
offset = 1 / (c * pi * 1.25^2 * 4);
for decade = [1 10; 10 100]'
  in = tau >= decade(1) * tauD & tau <= decade(2) * tauD;
  d = mean (G(in) - g(in));
  e = sqrt (mean (se(in) .^ 2) / 3);         % neighbouring lags are correlated
  printf ('G - theory over %g-%g tauD: %+.5f +- %.5f (closed offset %.5f)\n', decade, d, e, -offset);
  assert (abs (d) < 4 * e && 4 * e < offset, 'G over %g-%g tauD', decade);
end

% Mandel's Q in bins of one step, in a small cylinder where the fixed
% number's term int W / V is 7% of Q.
R = 0.75;  H = 2.25;
ex = velquor_experiment ('Radius', R, 'Length', H, 'Step', 1e-5, 'Duration', 20, ...
                         'Profile', prof, 'Species', sp);
S = velquor_simulate (ex, 'Seed', 6, 'Progress', false);
[~, ~, Q, Qse] = velquor_pch (S.Counts);
W1 = (pi / 2)^1.5 * w0^2 * z0 * erf (sqrt (2) * R / w0)^2 * erf (sqrt (2) * H / 2 / z0);
W2 = (pi / 4)^1.5 * w0^2 * z0 * erf (2 * R / w0)^2 * erf (2 * H / 2 / z0);
want = B * 1e-5 * W2 / W1;
fixed = B * 1e-5 * (W2 / W1 - W1 / (pi * R^2 * H));
printf ('Q %.4f +- %.4f, Poisson number %.4f, fixed number %.4f\n', Q, Qse, want, fixed);
assert (abs (Q - want) < 4 * Qse && abs (Q - fixed) > 4 * Qse);
disp ('test_open_volume: all passed');
