% -*- texinfo -*-
% @deftypefn  {} {@var{Th} =} velquor_state_theory (@var{st})
% @deftypefnx {} {@var{Th} =} velquor_state_theory (@var{st}, 'Excitation', @var{W}, 'Profile', @var{prof})
% What the states @var{st} (from @code{velquor_states}) do to the
% occupancies, the correlations and the photon budget of a molecule,
% from their rates alone.
%
% Under a constant excitation @var{W} (default 1, as everywhere in a
% uniform profile) the states are a Markov chain with the rates
% K + W Kx.  A state i gives q_i^X = W b_i s_i^X photons per second in
% channel X (s = 1 for one channel; 1-e_i and e_i for donor and
% acceptor).  The correlation of one molecule's brightness is a sum of
% exponentials, one per relaxation mode of the chain (the eigenvalues of
% its generator):
%
% @display
% <q^X(t) q^Y(t+tau)> / (<q^X><q^Y>) = 1 + sum_k A(X,Y,k) exp(-r_k tau).
% @end display
%
% @noindent
% M molecules in a uniform profile (W = 1 in the whole cylinder, a fixed
% number, so no number fluctuations) give the correlation of their counts
% G_XY(tau) = sum_k A(X,Y,k) exp(-r_k tau) / M: the kinetics alone.  Where
% the rates do not depend on the excitation (Kx = 0) and all states
% diffuse alike, a profile multiplies it into the diffusion:
% G_XY(tau) = G_diff(tau) (1 + sum_k A(X,Y,k) exp(-r_k tau)) + Offset,
% with G_diff and the offset -1/M of the same molecules without states
% (@code{velquor_theory}).  For two states, r = k12 + k21 and
% A(X,Y) = p1 p2 dQ^X dQ^Y / (<Q^X><Q^Y>), p1 = k21/(k12+k21), dQ the
% difference of the two states' brightness: a FRET change makes the donor
% and acceptor anti-correlated (A(1,2) < 0).
%
% Fields of @var{Th}:
% @table @code
% @item Occupancy
% the stationary distribution of the states under K + W Kx (1 x n; NaN
% where it is not unique).  With an absorbing state the molecules end
% there; see @code{Photons} for the time until then.
% @item Start
% the start distribution of @var{st}.
% @item Brightness, MeanBrightness
% q (n x C) and its mean over the occupancies (1 x C), photons/s.
% @item Rates, Amplitude
% the relaxation rates r_k (1 x m, 1/s, slowest first) and the relative
% amplitudes A (C x C x m).  A graph that is not reversible (a cycle
% driven one way) can have complex rates in conjugate pairs: the
% correlation oscillates as it decays, and the sum stays real.
% @item Kinetic
% a function: @code{Th.Kinetic (tau)} is the sum over the modes at the
% lags tau (numel(tau) x C x C), and @code{Th.Kinetic (tau, T)} the same
% for counts in bins of T seconds at lags tau = T, 2T, @dots{}: each term
% is averaged over the pair of bins, exp(-r tau) (sinh(r T/2)/(r T/2))^2
% (4% more than the point value at r T = 1).
% @item T, TauT
% per mode, the amplitude of the total brightness (all channels) written
% as a triplet term 1 + T/(1-T) exp(-tau/TauT): T = A/(1+A),
% TauT = 1/r.  For a bright state and a dark one (the triplet) that is
% exact: T is the dark state's occupancy Kx12 W/(Kx12 W + K21) and
% 1/TauT = Kx12 W + K21.
% @item Photons, Lifetime
% the mean number of photons a molecule gives per channel before it is
% bleached (reaches an absorbing dark state), and the mean time until
% then, from @code{Start}: t = Start (-G_TT)^-1 over the states T that
% are not absorbing, Photons = t q, Lifetime = sum t.  Inf where it may
% never be bleached (no absorbing state, or one that still shines).
% For one bright state bleaching at kb (with any dark states it returns
% from) the photons per molecule are geometric with the mean b/kb.
% @item Averaged
% with @qcode{'Profile'} (a @code{gaussian3d} or @code{gaussian2d}
% profile): what the triplet term becomes under that profile, where the
% excitation, and so the rates Kx W, differ from place to place.  For
% kinetics much faster than the diffusion (TauT << TauD) each molecule
% relaxes at its own place, and the kinetic term is the average over the
% profile, weighted by W^2,
% @display
% 1 + K(tau) = int W^2 <q q(tau)>_W dV / int W^2 <q>_W^2 dV,
% @end display
% computed by Gauss-Laguerre quadrature over the profile in open space
% (the cylinder's walls do not matter once it is several W0 wide).
% @code{Averaged.Kinetic (tau)} is K (numel(tau) x C x C), and
% @code{Averaged.T}, @code{Averaged.TauT} the triplet term that has the
% same K(0) and the same integral of K over tau (total brightness).  At
% low excitation T is (2/3)^(3/2) = 0.54 times the peak's under a 3D
% Gaussian and 2/3 of it under a 2D one; docs/states.md has the table.
% @end table
%
% @example
% % Two FRET states at 2000 /s and 1000 /s: the relaxation at 3000 /s,
% % donor and acceptor anti-correlated.
% st = velquor_states ('Rates', [0 2000; 1000 0], 'Brightness', 1e5, ...
%                      'Efficiency', [0.2 0.8], 'D', 100);
% Th = velquor_state_theory (st);
% Th.Rates                      % 3000
% squeeze (Th.Amplitude)        % [0.5 -1/3; -1/3 2/9]
% % A triplet: crossing at 5e5 /s (at W = 1), decay 2e5 /s.
% st = velquor_states ('Rates', [0 0; 2e5 0], 'ExcitedRates', [0 5e5; 0 0], ...
%                      'Brightness', [1e5 0], 'D', 400);
% Th = velquor_state_theory (st, 'Profile', velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75));
% [Th.T, Th.TauT; Th.Averaged.T, Th.Averaged.TauT]
% @end example
% @seealso{velquor_states, velquor_theory, velquor_fit_fcs}
% @end deftypefn

function Th = velquor_state_theory (st, varargin)
  me = 'velquor_state_theory';
  if (nargin < 1 || ~ (isstruct (st) && isscalar (st) && all (isfield (st, ...
        {'Rates', 'ExcitedRates', 'Brightness', 'Efficiency', 'D', 'Start', 'Absorbing'}))))
    error ('velquor:velquor_state_theory:st', '%s: expected states from velquor_states', me);
  end
  r = parse_options (me, struct ('Excitation', 1, 'Profile', []), varargin);
  require (r.Excitation, 'Excitation', {'numeric'}, {'real', 'scalar', 'nonnegative', 'finite'}, me);
  W = double (r.Excitation);
  prof = r.Profile;
  if (~ isempty (prof) && ~ (isstruct (prof) && isscalar (prof) && isfield (prof, 'Kind') ...
                             && any (strcmp (prof.Kind, {'gaussian3d', 'gaussian2d'}))))
    error ('velquor:velquor_state_theory:Profile', ...
           '%s: ''Profile'' must be a gaussian3d or gaussian2d profile from velquor_profile', me);
  end

  [p, m, a, rates] = states_modes (st, W);
  A = a ./ (m(:) * m);
  total = sum (sum (a, 1), 2);
  A_total = reshape (total, 1, []) / sum (m)^2;
  q = states_brightness (st);
  [photons, lifetime] = budget (st, W, q);
  Th = struct ('Occupancy', p, 'Start', st.Start, 'Brightness', W * q, 'MeanBrightness', W * m, ...
               'Rates', rates, 'Amplitude', A, ...
               'Kinetic', @(tau, varargin) states_kinetic (A, rates, tau, varargin{:}), ...
               'T', A_total ./ (1 + A_total), 'TauT', 1 ./ rates, ...
               'Photons', photons, 'Lifetime', lifetime);
  if (~ isempty (prof))
    Th.Averaged = averaged (st, prof, W);
  end
end

function [photons, lifetime] = budget (st, W, q)
  % Mean photons and time before the molecule is bleached (reaches an
  % absorbing dark state), from the fundamental matrix of the states that
  % are not absorbing under the excitation W.  Inf where it may never be:
  % no absorbing state, one that still shines, or a group of states that
  % never leads out.
  R = st.Rates + W * st.ExcitedRates;
  dead = ~ any (R > 0, 2)';
  live = ~ dead;
  photons = Inf (1, columns (q));
  lifetime = Inf;
  G = R(live, live) - diag (sum (R(live, :), 2));
  if (~ any (dead) || (any (live) && rcond (G) < 1e-14))
    return;
  end
  t = zeros (1, nnz (live));
  if (any (live))
    t = -st.Start(live) / G;
  end
  ends = st.Start(dead) + t * R(live, dead);   % where the molecules end
  if (any (ends > 0 & any (q(dead, :) > 0, 2)'))
    return;
  end
  lifetime = sum (t);
  photons = W * (t * q(live, :));
end

function out = averaged (st, prof, W)
  % The kinetic term averaged over a Gaussian profile, W^2-weighted, with
  % each place relaxing at its own rates.  In open space the volume where
  % W > exp(-u) grows as u^(d/2) (d = 3 for gaussian3d, 2 for gaussian2d),
  % so int W^2 f(W) dV is proportional to int exp(-2u) f(exp(-u))
  % u^(d/2-1) du: generalised Gauss-Laguerre in v = 2u.
  if (strcmp (prof.Kind, 'gaussian3d'))
    alpha = 0.5;
  else
    alpha = 0;
  end
  [v, w] = laguerre_rule (48, alpha);
  C = columns (states_brightness (st));
  num = zeros (C, C, 0);
  rate = zeros (1, 0);
  den = zeros (C);
  for i = 1:numel (v)
    Wi = W * exp (-v(i) / 2);
    [~, m, a, r] = states_modes (st, Wi);
    num = cat (3, num, w(i) * a);
    rate = [rate, r];
    den = den + w(i) * (m(:) * m);
  end
  A = num ./ den;
  total = reshape (sum (sum (A .* den, 1), 2), 1, []) / sum (den(:));
  K0 = real (sum (total));
  area = real (sum (total ./ rate));
  out = struct ('Kinetic', @(tau) states_kinetic (A, rate, tau), ...
                'T', K0 / (1 + K0), 'TauT', area / K0);
end

function [x, w] = laguerre_rule (n, alpha)
  % Nodes and weights of int_0^Inf exp(-x) x^alpha f(x) dx (Golub-Welsch).
  k = 1:n - 1;
  J = diag (2 * (0:n - 1) + alpha + 1) + diag (sqrt (k .* (k + alpha)), 1) + diag (sqrt (k .* (k + alpha)), -1);
  [V, L] = eig (J);
  x = diag (L)';
  w = gamma (alpha + 1) * V(1, :).^2;
end

%!function [t, s] = cycle (k, s0, dur)
%! % An exact trajectory of states visited in the fixed order 1, 2, ..., n,
%! % 1, ... (two states, or a cycle driven one way), from state s0: each
%! % sojourn exponential with the state's exit rate k(s).
%! n = numel (k);
%! steps = ceil (1.2 * dur * n / sum (1 ./ k)) + 100;
%! s = mod ((0:steps - 1)' + s0 - 1, n) + 1;
%! t = [0; cumsum(-log (rand (steps, 1)) ./ k(s)(:))];
%! assert (t(end) > dur);
%!endfunction

%!function c = binned (t, s, q, edges)
%! % The integral of the brightness q(state) over each bin, exactly.
%! cum = [0; cumsum(q(s)(:) .* diff (t))];
%! k = lookup (t, edges);
%! c = diff (cum(k) + q(s(k))(:) .* (edges - t(k)));
%!endfunction

%!function G = correlation (a, b, lags)
%! G = zeros (numel (lags), 1);
%! for i = 1:numel (lags)
%!   m = lags(i);
%!   G(i) = mean (a(1:end-m) .* b(1+m:end)) / (mean (a(1:end-m)) * mean (b(1+m:end))) - 1;
%! end
%!endfunction

%!test
%! % Two states: the closed forms.  The rate k12+k21, the amplitude
%! % p1 p2 dQX dQY/(<QX><QY>), the donor-acceptor pair anti-correlated; a
%! % bright state and a dark one (the triplet) give T = occupancy of the
%! % dark state and 1/TauT = Kx12 W + K21, at any excitation.
%! st = velquor_states ('Rates', [0 2000; 1000 0], 'Brightness', 1e5, 'Efficiency', [0.2 0.8], 'D', 100);
%! Th = velquor_state_theory (st);
%! p = [1 2] / 3;
%! Q = 1e5 * [0.8 0.2; 0.2 0.8];          % states x channels
%! dQ = Q(1, :) - Q(2, :);
%! mQ = p * Q;
%! assert (Th.Occupancy, p, 1e-14);
%! assert (Th.Rates, 3000, 1e-9);
%! assert (Th.Amplitude, p(1) * p(2) * (dQ' * dQ) ./ (mQ' * mQ), 1e-12);
%! assert (Th.Amplitude(1, 2) < 0);
%! assert (Th.MeanBrightness, mQ, 1e-9);
%! assert (Th.Kinetic ([0; 1e-3])(:, 1, 2), Th.Amplitude(1, 2) * exp (-3000 * [0; 1e-3]), 1e-12);
%! assert ([Th.Photons, Th.Lifetime], [Inf Inf Inf]);
%! for W = [0.3 1 4]
%!   st = velquor_states ('Rates', [0 0; 2e5 0], 'ExcitedRates', [0 5e5; 0 0], 'Brightness', [1e5 0], 'D', 1);
%!   Th = velquor_state_theory (st, 'Excitation', W);
%!   T = 5e5 * W / (5e5 * W + 2e5);
%!   assert ([Th.T, Th.TauT, Th.Occupancy(2)], [T, 1 / (5e5 * W + 2e5), T], 1e-12);
%!   assert (Th.Kinetic (2e-6), T / (1 - T) * exp (-2e-6 * (5e5 * W + 2e5)), 1e-12);
%!   assert (Th.MeanBrightness, W * 1e5 * (1 - T), 1e-8);
%! end

%!test
%! % Three states of a dye: S0 -> S1 by light (ke = Kx W), S1 -> S0 at kem
%! % (S1 gives the photons), S1 -> T at kisc, T -> S0 at kT.  Two modes:
%! % the rates from the characteristic polynomial of the generator, the
%! % amplitudes of P11(tau) = pi1 + cf e^(-rf tau) + cs e^(-rs tau) from
%! % P11(0) = 1 and P11'(0) = -(kem + kisc).
%! [ke, kem, kisc, kT] = deal (4e7, 2e8, 2e6, 3e5);
%! st = velquor_states ('Rates', [0 0 0; kem 0 kisc; kT 0 0], 'ExcitedRates', [0 ke 0; 0 0 0; 0 0 0], ...
%!                      'Brightness', [0 1e7 0], 'D', 1);
%! Th = velquor_state_theory (st);
%! G = [-ke ke 0; kem -(kem + kisc) kisc; kT 0 -kT];
%! c1 = -trace (G);
%! c0 = det (G([1 2], [1 2])) + det (G([1 3], [1 3])) + det (G([2 3], [2 3]));
%! r = [c1 - sqrt(c1^2 - 4 * c0), c1 + sqrt(c1^2 - 4 * c0)] / 2;   % slow, fast
%! p = null (G')';
%! p = p / sum (p);
%! c = [1 1; r] \ [1 - p(2); kem + kisc];
%! A = c' / p(2);
%! assert (Th.Occupancy, p, 1e-12);
%! assert (Th.Rates, r, 1e-9 * r);
%! assert (Th.T, A ./ (1 + A), 1e-9);
%! assert (Th.TauT, 1 ./ r, 1e-9 ./ r);
%! % The slow mode is the triplet: T near the triplet's share of the
%! % states S0 and S1 are in the rest of the time, 1/TauT near kT plus the
%! % crossing from the excited share of the singlet.
%! s1 = ke / (ke + kem);
%! assert (Th.TauT(1), 1 / (kT + s1 * kisc), 0.02 / kT);
%! assert (Th.T(1), s1 * kisc / (s1 * kisc + kT), 0.02);

%!test
%! % Exact trajectories of two molecules switching between two FRET
%! % states, counted in bins with k T = 0.01, 0.1 and 1 (k = k12 + k21),
%! % photons drawn from the bins' integrals.  Against theory: the decay
%! % rate and the amplitude of each correlation (donor, acceptor, and the
%! % anti-correlated cross), fitted as a line through log G over lags up
%! % to 2/k; at k T = 1 the bins add 4.2% to the amplitude, which the
%! % bound sees.  The bounds are some 3 to 5 times the scatter over seeds.
%! rand ('state', 3); randp ('state', 3);
%! [k12, k21] = deal (2000, 1000);
%! k = k12 + k21;
%! p1 = k21 / k;
%! st = velquor_states ('Rates', [0 k12; k21 0], 'Brightness', 1e6, 'Efficiency', [0.2 0.8], 'D', 100);
%! Th = velquor_state_theory (st);
%! Q = 1e6 * [0.8 0.2; 0.2 0.8];
%! dQ = Q(1, :) - Q(2, :);
%! A = p1 * (1 - p1) * (dQ' * dQ) ./ ((p1 * Q(1, :) + (1 - p1) * Q(2, :))' * (p1 * Q(1, :) + (1 - p1) * Q(2, :)));
%! cases = [0.01, 8, 0.05; 0.1, 2, 0.03; 1, 2, 0.015];   % k T, molecules, bound
%! for i = 1:rows (cases)
%!   [x, M, bound] = deal (cases(i, 1), cases(i, 2), cases(i, 3));
%!   T = x / k;
%!   bins = 2e6;
%!   edges = (0:bins)' * T;
%!   n = zeros (bins, 2);
%!   for mol = 1:M
%!     [t, s] = cycle ([k12 k21], 1 + (rand > p1), bins * T);
%!     n = n + [binned(t, s, Q(:, 1), edges), binned(t, s, Q(:, 2), edges)];
%!   end
%!   n = randp (n);
%!   lags = unique (max (1, round ((1:12) / 6 / x)))';
%!   f = (sinh (x / 2) / (x / 2))^2;
%!   X = [ones(size (lags)), -lags * T];
%!   want = Th.Kinetic (lags * T, T) / M;
%!   for c = [1 1; 2 2; 1 2]'
%!     G = correlation (n(:, c(1)), n(:, c(2)), lags);
%!     sg = sign (A(c(1), c(2)));
%!     assert (all (sign (G) == sg));
%!     b = X \ log (sg * G);
%!     assert (exp (b(1)) / (abs (A(c(1), c(2))) * f / M), 1, bound);
%!     assert (b(2) / k, 1, bound);
%!     assert (want(:, c(1), c(2)), A(c(1), c(2)) * f * exp (-k * lags * T) / M, 1e-9 * abs (A(c(1), c(2))));
%!   end
%! end

%!test
%! % A cycle 1 -> 2 -> 3 -> 1 driven one way: complex modes (a faint
%! % undershoot below 0 near 30 bins here).  Occupancies pi_i ~ 1/k_i and the correlation
%! % of state 1's photons, P11(tau)/pi1 - 1 from expm, averaged over the
%! % pair of bins, against an exact trajectory.
%! rand ('state', 4); randp ('state', 4);
%! k = [3000 1000 6000];
%! st = velquor_states ('Rates', [0 k(1) 0; 0 0 k(2); k(3) 0 0], 'Brightness', [1e6 0 0], 'D', 1);
%! Th = velquor_state_theory (st);
%! assert (any (imag (Th.Rates) ~= 0));
%! pi = (1 ./ k) / sum (1 ./ k);
%! assert (Th.Occupancy, pi, 1e-14);
%! G = [-k(1) k(1) 0; 0 -k(2) k(2); k(3) 0 -k(3)];
%! T = 5e-5;
%! lags = [1 4 8 12 16 24]';
%! u = linspace (-T, T, 201);
%! want = zeros (size (lags));
%! for i = 1:numel (lags)
%!   g = arrayfun (@(v) expm (G * (lags(i) * T + v))(1, 1) / pi(1) - 1, u);
%!   want(i) = trapz (u, g .* (1 - abs (u) / T)) / T;
%! end
%! assert (Th.Kinetic (lags * T, T), want, 1e-6);
%! bins = 4e6;
%! [t, s] = cycle (k, 1, bins * T);
%! time_in = accumarray (s(:), diff (t));
%! assert (time_in' / t(end), pi, 0.01);
%! n = randp (binned (t, s, [1e6 0 0], (0:bins)' * T));
%! got = correlation (n, n, lags);
%! assert (got, want, 0.01 + 0.03 * abs (want));

%!test
%! % Bleaching: a dye with a triplet, bleaching from the singlet at kb.
%! % Exact trajectories of many molecules, each singlet visit ending in
%! % the triplet or bleached (competing exponentials), photons a Poisson
%! % process in the singlet: the photons per molecule are geometric with
%! % the mean b/kb, and the lifetime is (1/kb)(1 + kisc/kT).
%! rand ('state', 5); randp ('state', 5);
%! [b, kisc, kT, kb] = deal (2e5, 4e5, 1e5, 4e3);
%! st = velquor_states ('Rates', [0 0 0; kT 0 0; 0 0 0], 'ExcitedRates', [0 kisc kb; 0 0 0; 0 0 0], ...
%!                      'Brightness', [b 0 0], 'D', 1);
%! Th = velquor_state_theory (st);
%! assert ([Th.Photons, Th.Lifetime], [b / kb, (1 + kisc / kT) / kb], 1e-9 * [b / kb, 1 / kb]);
%! n = 2e4;
%! singlet = zeros (n, 1);
%! life = zeros (n, 1);
%! alive = true (n, 1);
%! while (any (alive))
%!   i = find (alive);
%!   stay = -log (rand (numel (i), 1)) / (kisc + kb);
%!   singlet(i) += stay;
%!   life(i) += stay;
%!   bleached = rand (numel (i), 1) < kb / (kisc + kb);
%!   alive(i(bleached)) = false;
%!   j = i(~ bleached);
%!   life(j) += -log (rand (numel (j), 1)) / kT;
%! end
%! photons = randp (b * singlet);
%! sd = b / kb;                                  % sd of a geometric law, near its mean
%! assert (mean (photons), Th.Photons, 5 * sd / sqrt (n));
%! assert (mean (life), Th.Lifetime, 5 * Th.Lifetime / sqrt (n));
%! g = 1 / (1 + b / kb);
%! counts = accumarray (min (photons, 150) + 1, 1)(1:150);
%! want = n * g * (1 - g) .^ (0:149)';
%! chi2 = sum ((counts - want).^2 ./ want);
%! assert (chi2 < 150 + 6 * sqrt (2 * 150));
%! % Half the excitation: half the brightness, bleaching and crossing; as
%! % many photons, twice the time in the singlet, as many triplet visits.
%! Th = velquor_state_theory (st, 'Excitation', 0.5);
%! assert ([Th.Photons, Th.Lifetime], [b / kb, (2 + kisc / kT) / kb], 1e-9 * [b / kb, 1 / kb]);
%! % No way to bleach: no state absorbs, the absorbing one shines, or it
%! % is only reached under light that is off.
%! cases = {[0 1; 1 0], zeros(2), 1; [0 1; 0 0], zeros(2), 1; 0, 0, 1; zeros(2), [0 1; 0 0], 0};
%! for i = 1:rows (cases)
%!   [K, Kx, W] = cases{i, :};
%!   st = velquor_states ('Rates', K, 'ExcitedRates', Kx, 'Brightness', 1, 'D', 1, 'Start', eye (rows (K))(1, :));
%!   Th = velquor_state_theory (st, 'Excitation', W);
%!   assert ([Th.Photons, Th.Lifetime], [Inf Inf]);
%! end
%! % A dark absorbing state reached at a constant rate: 1/k, B/k.
%! st = velquor_states ('Rates', [0 50; 0 0], 'Brightness', [1e4 0], 'D', 1);
%! Th = velquor_state_theory (st);
%! assert ([Th.Photons, Th.Lifetime], [200 0.02], 1e-12);

%!test
%! % The triplet term under a Gaussian profile, where each place has its
%! % own rates: against the same average by 2-D quadrature over (r, z),
%! % with the two-state closed forms T(W) = ke W/(ke W + kT) and
%! % 1/tau(W) = ke W + kT at each place.  At low excitation T averages to
%! % (2/3)^(3/2) of the peak's (3D) and 2/3 (2D), from int W^p ~ p^(-d/2).
%! prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
%! flat = velquor_profile ('Kind', 'gaussian2d', 'W0', 0.25);
%! kT = 2e5;
%! for ke = [5e5 2e6]
%!   st = velquor_states ('Rates', [0 0; kT 0], 'ExcitedRates', [0 ke; 0 0], 'Brightness', [1e5 0], 'D', 1);
%!   Th = velquor_state_theory (st, 'Profile', prof);
%!   W = @(r, z) exp (-2 * r.^2 / 0.25^2 - 2 * z.^2 / 0.75^2);
%!   T = @(w) ke * w ./ (ke * w + kT);
%!   avg = @(f) integral2 (@(r, z) r .* W(r, z).^2 .* f(W (r, z)), 0, 1.5, 0, 4, 'AbsTol', 0, 'RelTol', 1e-10);
%!   den = avg (@(w) (1 - T (w)).^2);
%!   K = @(tau) avg (@(w) (1 - T (w)) .* T (w) .* exp (-(ke * w + kT) * tau)) / den;
%!   K0 = K (0);
%!   area = avg (@(w) (1 - T (w)) .* T (w) ./ (ke * w + kT)) / den;
%!   assert ([Th.Averaged.T, Th.Averaged.TauT], [K0 / (1 + K0), area / K0], 1e-6 * [1, area / K0]);
%!   assert (Th.Averaged.Kinetic ([0; 1e-6; 5e-6]), [K0; K(1e-6); K(5e-6)], 1e-6 * K0);
%!   assert (Th.Averaged.T < Th.T);
%! end
%! st = velquor_states ('Rates', [0 0; 1e6 0], 'ExcitedRates', [0 100; 0 0], 'Brightness', [1 0], 'D', 1);
%! Th = velquor_state_theory (st, 'Profile', prof);
%! assert (Th.Averaged.T / Th.T, (2/3)^1.5, 1e-3);
%! assert (Th.Averaged.TauT * 1e6, 1, 1e-3);
%! Th = velquor_state_theory (st, 'Profile', flat);
%! assert (Th.Averaged.T / Th.T, 2/3, 1e-3);
%! % Rates that light does not drive are the same everywhere: the average
%! % is the uniform kinetics, channel by channel.
%! st = velquor_states ('Rates', [0 2000; 1000 0], 'Brightness', 1e5, 'Efficiency', [0.2 0.8], 'D', 100);
%! Th = velquor_state_theory (st, 'Profile', prof);
%! tau = [0; 1e-4; 1e-3];
%! assert (Th.Averaged.Kinetic (tau), Th.Kinetic (tau), 1e-12);

%!error id=velquor:velquor_state_theory:st velquor_state_theory (struct ('Rates', 1))
%!error id=velquor:velquor_state_theory:Profile velquor_state_theory (velquor_states ('Rates', 0, 'Brightness', 1, 'D', 1), 'Profile', 1)
%!error id=velquor:velquor_state_theory:Excitation velquor_state_theory (velquor_states ('Rates', 0, 'Brightness', 1, 'D', 1), 'Excitation', -1)
