% -*- texinfo -*-
% @deftypefn  {} {@var{fit} =} velquor_fit_lifetime (@var{counts}, @var{unit}, 'IRF', @var{irf})
% @deftypefnx {} {@var{fit} =} velquor_fit_lifetime (@dots{}, @var{Name}, @var{Value})
% A maximum-likelihood fit of one or two exponential decays, reconvolved
% with the IRF over the laser period, to a histogram of nanotimes.
%
% @var{counts} holds the photons of each TCSPC bin, bin k (1-based)
% covering [(k-1) u, k u) after the pulse, u = @var{unit} in seconds (the
% @code{TcspcUnit} of a Photon-HDF5 file); for example
% @code{accumarray (floor (nanotimes / u) + 1, 1, [bins 1])}.  The model
% of bin k is
% @verbatim
% m_k = sum_i C_i P_k(tau_i) + b
% @end verbatim
% where P_k(tau) is the probability that a photon of a decay of lifetime
% tau lands in bin k: the nanotime is (g + e) mod T, g drawn from the IRF
% and e from the exponential, so that decays longer than the period T wrap
% into the next periods; C_i is the photons of component i (over the
% whole period) and b the background per bin.  The fit minimises the
% Poisson deviance D = 2 sum_k [m_k - c_k + c_k log(c_k/m_k)] over the
% fitted bins, with the routine @code{nonlin_min} of the @code{optim}
% package (Debian's @code{octave-optim}; it and the @code{struct} package
% it needs are loaded when they are not yet on the path), and its errors come from the deviance's curvature: the
% covariance is the inverse of (1/2) d2D/dp2 in its Fisher form,
% sum_k (dm_k/dp)(dm_k/dp)'/m_k.
%
% Options:
% @table @code
% @item 'IRF'
% required: a Gaussian's standard deviation in seconds (with
% @code{IRFOffset}, its centre after the pulse, default 0), whose bins
% are exact; a vector of the counts of a measured IRF in the same bins
% (each bin's share taken as spread evenly within it); or the excitation
% from @code{velquor_excitation}, whose IRF is used.
% @item 'Period'
% the laser period T in seconds (default: the bins' span, numel (counts)
% u); the bins must lie within one period.
% @item 'Components'
% 1 (default) or 2 exponentials.
% @item 'Start'
% the lifetimes to start from, in seconds (default: from the mean
% nanotime past the IRF's mean; two components start at half and twice
% that).
% @item 'Range'
% [t0 t1] in seconds: the bins that lie within it are fitted (default all).
% @item 'Background'
% @qcode{'free'} (default) or a fixed background in counts per bin.
% @item 'Shift'
% 0 (default) or @qcode{'free'}: a shift of the IRF in time, fitted.
% @end table
%
% @var{fit} holds @code{Tau} (s, ascending) and @code{TauSE}; @code{Counts}
% and @code{CountsSE}, the photons of each component; @code{Fractions},
% their share of the decay photons (the intensity fractions), and
% @code{Amplitudes}, the pre-exponential factors C_i/tau_i normalised to
% sum 1; @code{Background} and @code{BackgroundSE} (counts per bin);
% @code{Shift} and @code{ShiftSE} (s); @code{Deviance}, @code{Bins} (the
% fitted bins) and @code{DOF} (bins less free parameters); @code{Model},
% the fitted counts of every bin; and @code{Converged}.
%
% @example
% % 40 MHz, 25 ps bins, a 100 ps IRF at 1 ns, tau = 4 ns: about 3% of the
% % photons come a period late.
% u = 25e-12; T = 25e-9; rand ('seed', 1); randn ('seed', 1);
% t = mod (1e-9 + 100e-12 * randn (2e4, 1) - 4e-9 * log (rand (2e4, 1)), T);
% counts = accumarray (floor (t / u) + 1, 1, [1000, 1]);
% fit = velquor_fit_lifetime (counts, u, 'IRF', 100e-12, 'IRFOffset', 1e-9);
% [fit.Tau, fit.TauSE]         % about 4e-9 and 3e-11
% @end example
% @seealso{velquor_excitation, velquor_burst_lifetime, nonlin_min}
% @end deftypefn

function fit = velquor_fit_lifetime (counts, unit, varargin)
  me = 'velquor_fit_lifetime';
  if (nargin < 2)
    error ('velquor:velquor_fit_lifetime:nargin', '%s: expected the counts, the bin width and the IRF', me);
  end
  require (counts, 'counts', {'numeric'}, {'real', 'vector', 'nonnegative', 'finite'}, me);
  require (unit, 'unit', {'numeric'}, {'real', 'scalar', 'positive', 'finite'}, me);
  c = double (counts(:));
  u = double (unit);
  N = numel (c);
  if (N < 3 || sum (c) == 0)
    error ('velquor:velquor_fit_lifetime:counts', '%s: the histogram needs at least 3 bins and a photon', me);
  end
  r = parse_options (me, struct ('IRF', [], 'IRFOffset', 0, 'Period', N * u, 'Components', 1, ...
                                 'Start', [], 'Range', [0, N * u], 'Background', 'free', ...
                                 'Shift', 0), varargin);
  if (isempty (r.IRF))
    error ('velquor:velquor_fit_lifetime:IRF', '%s: ''IRF'' is required', me);
  end
  irf = alex_irf (r.IRF, r.IRFOffset, u, N, me);
  require (r.Period, 'Period', {'numeric'}, {'real', 'scalar', 'positive', 'finite'}, me);
  T = double (r.Period);
  if (N * u > T * (1 + 1e-9))
    error ('velquor:velquor_fit_lifetime:Period', ...
           '%s: the %d bins of %g s span more than the period of %g s', me, N, u, T);
  end
  require (r.Components, 'Components', {'numeric'}, {'scalar', 'integer', '>=', 1, '<=', 2}, me);
  nc = double (r.Components);
  require (r.Range, 'Range', {'numeric'}, {'real', 'numel', 2, 'nondecreasing'}, me);
  k = (0:N - 1)';
  fitted = k * u >= r.Range(1) - u * 1e-9 & (k + 1) * u <= r.Range(2) + u * 1e-9;
  if (nnz (fitted) < 2 * nc + 2)
    error ('velquor:velquor_fit_lifetime:Range', '%s: too few bins in the range to fit', me);
  end
  freeb = flag (r.Background, 'Background', me);
  frees = flag (r.Shift, 'Shift', me);
  if (frees == false && r.Shift ~= 0)
    error ('velquor:velquor_fit_lifetime:Shift', '%s: ''Shift'' is 0 or ''free''', me);
  end
  b0 = 0;
  if (~ freeb)
    b0 = double (r.Background);
  end

  % Start: the decay photons above the quietest tenth of the bins, the
  % lifetime from the mean nanotime past the IRF's mean.
  cf = c(fitted);
  kf = k(fitted);
  if (freeb)
    sorted = sort (cf);
    b0 = max (mean (sorted(1:max (1, floor (end / 10)))), 0.1 / numel (cf));
  end
  signal = max (sum (cf) - b0 * numel (cf), 1);
  if (isempty (r.Start))
    excess = max (cf - b0, 0);
    t0 = sum (excess .* (kf + 0.5) * u) / max (sum (excess), 1) - irf.Mean;
    t0 = min (max (t0, 2 * u), T);
    start = t0;
    if (nc == 2)
      start = t0 * [0.5, 2];
    end
  else
    require (r.Start, 'Start', {'numeric'}, {'real', 'vector', 'numel', nc, 'positive', 'finite'}, me);
    start = reshape (double (r.Start), 1, []);
  end

  % Parameters scaled to order 1: lifetimes, photons, background, shift.
  scale = [start, repmat(signal / nc, 1, nc), max(b0, 1), u]';
  q0 = [ones(nc, 1); ones(nc, 1); b0 / scale(end - 1); 0];
  free = [true(2 * nc, 1); freeb; frees];
  model = @(q) expected (q .* scale, nc, kf, u, T, irf);
  objective = @(q) deviance (cf, model (full_q (q, q0, free)));
  gradient = @(q) score (cf, q, q0, free, model);
  hessian = @(q) fisher (q, q0, free, model);
  load_optim ();
  lower = [repmat(1e-3 * u, nc, 1) ./ scale(1:nc); zeros(nc + 1, 1); -Inf];
  settings = struct ('objf_grad', gradient, 'objf_hessian', hessian, ...
                     'lbound', lower(free), 'ubound', Inf (nnz (free), 1), ...
                     'MaxIter', 400, 'TolFun', 1e-12);
  [q, D, cvg] = nonlin_min (objective, q0(free), settings);
  qq = full_q (q, q0, free);
  p = qq .* scale;

  % Errors: the inverse of the Fisher form of half the deviance's curvature.
  [J, m] = jacobian (qq, model);
  F = J(:, free)' * (J(:, free) ./ m);
  se = zeros (numel (p), 1);
  se(free) = sqrt (max (diag (inv (F)), 0)) .* scale(free);
  tau = p(1:nc)';
  C = p(nc + 1:2 * nc)';
  [tau, order] = sort (tau);
  C = C(order);
  tse = se(order)';
  cse = se(nc + order)';
  a = C ./ tau;
  fit = struct ('Tau', tau, 'TauSE', tse, 'Counts', C, 'CountsSE', cse, ...
                'Fractions', C / sum (C), 'Amplitudes', a / sum (a), ...
                'Background', p(2 * nc + 1), 'BackgroundSE', se(2 * nc + 1), ...
                'Shift', p(end), 'ShiftSE', se(end), 'Deviance', D, ...
                'Bins', nnz (fitted), 'DOF', nnz (fitted) - nnz (free), ...
                'Model', expected (p, nc, k, u, T, irf), 'Converged', cvg > 0);
  if (~ fit.Converged)
    warning ('velquor:velquor_fit_lifetime:convergence', '%s: the fit did not converge', me);
  end
end

function yes = flag (value, name, me)
  yes = ischar (value) && strcmpi (value, 'free');
  if (~ yes)
    require (value, name, {'numeric'}, {'real', 'scalar', 'finite'}, me);
  end
  if (strcmp (name, 'Background') && ~ yes && value < 0)
    error ('velquor:velquor_fit_lifetime:Background', '%s: the background cannot be negative', me);
  end
end

function q = full_q (qfree, q0, free)
  q = q0;
  q(free) = qfree;
end

% The expected counts of bins K for parameters P = [tau; C; b; shift].
function m = expected (p, nc, k, u, T, irf)
  if (strcmp (irf.Kind, 'gaussian'))
    irf.Offset = irf.Offset + p(end);
  else
    irf.Shift = p(end);
  end
  m = p(2 * nc + 1) * ones (numel (k), 1);
  for i = 1:nc
    m = m + p(nc + i) * alex_decay (p(i), k, u, T, irf);
  end
end

function D = deviance (c, m)
  m = max (m, realmin);
  t = m - c;
  pos = c > 0;
  t(pos) = t(pos) + c(pos) .* log (c(pos) ./ m(pos));
  D = 2 * sum (t);
end

% The model's derivatives by the scaled parameters: central differences
% for the lifetimes and the shift, exact for the linear photons and background.
function [J, m] = jacobian (q, model)
  m = max (model (q), realmin);
  J = zeros (numel (m), numel (q));
  for j = 1:numel (q)
    h = 1e-5 * max (abs (q(j)), 1);
    e = zeros (size (q));
    e(j) = h;
    J(:, j) = (model (q + e) - model (q - e)) / (2 * h);
  end
end

function g = score (c, qfree, q0, free, model)
  [J, m] = jacobian (full_q (qfree, q0, free), model);
  g = 2 * J(:, free)' * (1 - c ./ m);
end

function H = fisher (qfree, q0, free, model)
  [J, m] = jacobian (full_q (qfree, q0, free), model);
  H = 2 * J(:, free)' * (J(:, free) ./ m);
  H = (H + H') / 2;     % exactly symmetric, as nonlin_min checks
end

function load_optim ()
  % nonlin_min comes with the optim package and needs the struct package's
  % fields2cell.  Those two are loaded without optim's other dependencies,
  % as velquor_fit_fcs does, so that statistics does not shadow Octave's
  % own mean, median, std and var for the rest of the session.
  if (isempty (which ('fields2cell')))
    pkg load struct
  end
  if (isempty (which ('nonlin_min')))
    pkg load -nodeps optim
  end
end

%!shared u, T, mu, sigma, tau, wrapped, k
%! % 80 MHz, 50 ps bins, a Gaussian IRF of 200 ps at 1.5 ns, tau = 6 ns:
%! % a sixth of the photons arrive one period or more late.
%! [u, T, mu, sigma, tau] = deal (50e-12, 12.5e-9, 1.5e-9, 200e-12, 6e-9);
%! k = (0:249)';
%! % Theory: the nanotime (g + e) mod T, with y = e mod T of density
%! % exp(-y/tau)/(tau (1 - exp(-T/tau))) and g within [0, T), has the mean
%! % mu + <y> - T P(g + y >= T) = mu + tau - T exp(-(T-mu)/tau + sigma^2/(2 tau^2))/(1 - exp(-T/tau)).
%! wrapped = @(tau) mu + tau - T * exp (-(T - mu) / tau + sigma^2 / (2 * tau^2)) / (1 - exp (-T / tau));

%!test
%! % The model's bins, computed here independently: for an IRF start s the
%! % wrapped exponential's share of bin k in closed form, averaged over the
%! % Gaussian by the trapezoid rule.  A fit of these exact counts returns
%! % tau, and their mean nanotime is the wrapped mean.
%! F = @(y) (1 - exp (-y / tau)) / (1 - exp (-T / tau));     % wrapped CDF on [0, T)
%! s = mu + sigma * linspace (-9, 9, 3601);
%! w = exp (-((s - mu) / sigma).^2 / 2);
%! w = w / sum (w);
%! P = zeros (250, 1);
%! for i = 1:numel (s)
%!   a = mod (k * u - s(i), T);
%!   b = a + u;
%!   share = F (min (b, T)) - F (a) + (b > T) .* F (max (b - T, 0));
%!   P = P + w(i) * share;
%! end
%! assert (sum (P), 1, 1e-12);
%! assert (sum (P .* (k + 0.5) * u), wrapped (tau), 1e-4 * tau);
%! fit = velquor_fit_lifetime (1e6 * P, u, 'IRF', sigma, 'IRFOffset', mu);
%! assert (fit.Tau, tau, 1e-5 * tau);
%! assert (fit.Model, 1e6 * P, 1e-5 * max (1e6 * P));
%! assert (fit.Background < 1e-3 && fit.Deviance < 1e-4 && fit.Converged);
%! % The same IRF as a table of its bins' shares: exact for an IRF even
%! % within each bin, within 0.2% here.
%! irf = diff (0.5 * erfc (-((0:250)' * u - mu) / (sigma * sqrt (2))));
%! fit = velquor_fit_lifetime (1e6 * P, u, 'IRF', irf);
%! assert (fit.Tau, tau, 2e-3 * tau);

%!test
%! % Photons drawn here: their mean nanotime is the wrapped mean, and fits
%! % on 12 draws recover tau within their errors: the spread of the
%! % estimates matches the errors from the deviance's curvature.  (With a
%! % free background, a decay this long against the period is hard to tell
%! % from it, and the errors grow fivefold.)
%! rand ('state', 11);
%! randn ('state', 11);
%! z = zeros (12, 1);
%! for i = 1:12
%!   t = mod (mu + sigma * randn (2e4, 1) - tau * log (rand (2e4, 1)), T);
%!   if (i == 1)
%!     assert (abs (mean (t) - wrapped (tau)) < 4 * std (t) / sqrt (numel (t)));
%!   end
%!   counts = accumarray (floor (t / u) + 1, 1, [250 1]);
%!   fit = velquor_fit_lifetime (counts, u, 'IRF', sigma, 'IRFOffset', mu, 'Background', 0);
%!   z(i) = (fit.Tau - tau) / fit.TauSE;
%!   assert (fit.TauSE < 0.02 * tau);
%!   assert (fit.Deviance / fit.DOF > 0.7 && fit.Deviance / fit.DOF < 1.3);
%! end
%! assert (max (abs (z)) < 3.5);
%! assert (mean (z.^2) > 0.3 && mean (z.^2) < 2.2);

%!test
%! % Two lifetimes, 0.8 and 4 ns, 40% and 60% of the photons; and a
%! % measured IRF, 3 bins late, whose shift is fitted.
%! rand ('state', 5);
%! randn ('state', 5);
%! n = 2e5;
%! lifetimes = [0.8e-9 * ones(0.4 * n, 1); 4e-9 * ones(0.6 * n, 1)];
%! t = mod (mu + sigma * randn (n, 1) - lifetimes .* log (rand (n, 1)), T);
%! counts = accumarray (floor (t / u) + 1, 1, [250 1]);
%! fit = velquor_fit_lifetime (counts, u, 'IRF', sigma, 'IRFOffset', mu, 'Components', 2, ...
%!                             'Background', 0);
%! assert (abs (fit.Tau - [0.8e-9 4e-9]) < 3.5 * fit.TauSE);
%! assert (abs (fit.Counts - [0.4 0.6] * n) < 3.5 * fit.CountsSE);
%! assert (fit.Fractions, fit.Counts / sum (fit.Counts), eps);
%! assert (fit.Amplitudes, [0.4/0.8 0.6/4] / (0.4/0.8 + 0.6/4), 0.03);
%! assert ([fit.Background, fit.BackgroundSE, fit.DOF], [0 0 246]);
%! g = mod (mu - 3 * u + sigma * randn (1e5, 1), T);
%! irf = accumarray (floor (g / u) + 1, 1, [250 1]);
%! fit = velquor_fit_lifetime (counts, u, 'IRF', irf, 'Components', 2, 'Shift', 'free', ...
%!                             'Start', [1e-9 3e-9]);
%! assert (abs (fit.Shift - 3 * u) < 4 * fit.ShiftSE + 0.05 * u);
%! assert (abs (fit.Tau - [0.8e-9 4e-9]) < 4 * fit.TauSE);

%!test
%! % A range of the bins, a longer period, and the excitation's IRF.
%! rand ('state', 2);
%! randn ('state', 2);
%! exc = velquor_excitation ('Kind', 'pulsed', 'RepetitionRate', 1 / T, 'IRF', sigma, 'IRFOffset', mu);
%! t = mod (mu + sigma * randn (3e4, 1) - 2e-9 * log (rand (3e4, 1)), T);
%! counts = accumarray (floor (t / u) + 1, 1, [250 1]);
%! fit = velquor_fit_lifetime (counts(1:200), u, 'IRF', exc, 'Period', T, 'Range', [0 8e-9]);
%! assert (fit.Bins, 160);
%! assert (abs (fit.Tau - 2e-9) < 3.5 * fit.TauSE);
%! assert (size (fit.Model), [200 1]);
%! % An IRF table of the excitation is summed into the bins: the same fit
%! % as the bins' counts themselves.
%! irf = accumarray (floor (mod (mu + sigma * randn (1e4, 1), T) / u) + 1, 1, [250 1]);
%! exc = velquor_excitation ('Kind', 'pulsed', 'RepetitionRate', 1 / T, ...
%!                           'IRF', [(0:249)' * u, irf]);
%! a = velquor_fit_lifetime (counts, u, 'IRF', exc);
%! b = velquor_fit_lifetime (counts, u, 'IRF', irf);
%! assert ([a.Tau, a.TauSE], [b.Tau, b.TauSE], 1e-6 * b.Tau);

%!test
%! c = ones (10, 1);
%! cases = {{}, 'IRF'; {'IRF', -1}, 'IRF'; {'IRF', ones(9, 1)}, 'IRF'; {'IRF', 1, 'Period', 5}, 'Period';
%!          {'IRF', 1, 'Components', 3}, 'Components'; {'IRF', 1, 'Start', [1 2]}, 'Start';
%!          {'IRF', 1, 'Range', [2 1]}, 'Range'; {'IRF', 1, 'Range', [0 3]}, 'Range';
%!          {'IRF', 1, 'Background', -1}, 'Background'; {'IRF', 1, 'Shift', 2}, 'Shift';
%!          {'IRF', 1, 'Shift', 'fixed'}, 'Shift'; {'IRF', 1, 'Bins', 2}, 'options'};
%! for i = 1:rows (cases)
%!   try
%!     velquor_fit_lifetime (c, 1, cases{i, 1}{:});
%!     error ('accepted case %d', i);
%!   catch err
%!     assert (err.identifier, ['velquor:velquor_fit_lifetime:' cases{i, 2}], sprintf ('case %d: %s', i, err.message));
%!   end
%! end
%!error id=velquor:velquor_fit_lifetime:counts velquor_fit_lifetime ([1 -1 2], 1, 'IRF', 1)
%!error id=velquor:velquor_fit_lifetime:counts velquor_fit_lifetime ([0 0 0], 1, 'IRF', 1)
%!error id=velquor:velquor_fit_lifetime:unit velquor_fit_lifetime ([1 1 1], 0, 'IRF', 1)
%!error id=velquor:velquor_fit_lifetime:nargin velquor_fit_lifetime ([1 1 1])
