% Molecules with states, simulated by the native engine, against theory
% computed here from the rates alone:
%  - the occupancies of a cycle driven one way (light drives one of its
%    steps), from the events and from the photons' states;
%  - the correlation of two FRET states in a uniform profile (W = 1, a
%    fixed number M of molecules that hardly move, so the kinetics alone):
%    G_XY(m T) = A_XY/M exp(-r m T) (sinh(r T/2)/(r T/2))^2 in one-step
%    bins T, r = k12 + k21, A_XY = p1 p2 dQ^X dQ^Y/(<Q^X><Q^Y>); its rate
%    and amplitudes within 2% at r T = 0.01, 0.1 and 1, the donor-acceptor
%    cross-correlation negative;
%  - the triplet (crossing by light at ke, back at kT): T = ke/(ke + kT),
%    1/TauT = ke + kT;
%  - bleaching with a triplet: the photons per molecule geometric with the
%    mean b/kb, the lifetime (1 + kisc/kT)/kb;
%  - bursts of molecules that switch much faster than a burst lasts: their
%    E between the two states', spread by the shot noise alone;
%  - D per state: a molecule that switches once from D1 to D2 is displaced
%    over T by a normal of variance 2 (D1 t1 + D2 t2) per axis.
1;

function [rate, amp] = fitted (x, y, T, r, M, auto)
  % The rate and amplitude (times M) of x and y's correlation in bins of T
  % seconds, fitted at the lags 0 .. m T up to where exp(-r m T) is 0.3,
  % to the correlation of an exponential in bins: at lag m >= 1 it is
  % exp(-m u) (sinh(u/2)/(u/2))^2, at lag 0 2 (u - 1 + exp(-u))/u^2,
  % u = r T (the lag 0 of an autocorrelation less the shot noise,
  % 1/<x>).  Least squares in G, whose errors are alike at all lags; the
  % amplitude is linear, the rate found by fminbnd.
  n = numel (x);
  lags = (0:max (3, floor (-log (0.3) / (r * T))))';
  G = zeros (size (lags));
  for i = 1:numel (lags)
    m = lags(i);
    a = x(1:n - m);
    b = y(1 + m:n);
    G(i) = mean (a .* b) / (mean (a) * mean (b)) - 1;
  end
  if (auto)
    G(1) -= 1 / mean (x);
  end
  shape = @(u) [2 * (u - 1 + exp(-u)) / u^2; exp(-lags(2:end) * u) * (sinh(u / 2) / (u / 2))^2];
  misfit = @(u) sum ((G - shape (u) * (shape (u) \ G)).^2);
  u = fminbnd (misfit, r * T / 3, 3 * r * T, optimset ('TolX', 1e-8 * r * T));
  rate = u / T;
  amp = (shape (u) \ G) * M;
end

function S = run (st, M, dt, steps, seed, channels, bin, varargin)
  % M molecules that hardly move (the states' D, 1e-3 um^2/s, is some 0.05
  % nm a step), so that re-entries, which draw a fresh state, are rare.
  sp = velquor_species ('States', st, 'Count', M);
  ex = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', dt, 'Duration', steps * dt, ...
                           'BinSteps', bin, 'Profile', velquor_profile ('Kind', 'uniform'), 'Species', sp);
  assert (ex.Channels, channels);
  S = velquor_simulate (ex, 'Seed', seed, 'Progress', false, varargin{:});
end

% Occupancies: a cycle 1 -> 2 -> 3 -> 1 whose step 1 -> 2 light drives (at
% W = 1, k = Kx); occupancy proportional to the mean time 1/k_i.
k = [3e4, 1e4, 2e4];
st = velquor_states ('Rates', [0 0 0; 0 0 k(2); k(3) 0 0], 'ExcitedRates', [0 k(1) 0; 0 0 0; 0 0 0], ...
                     'Brightness', [1e6 3e5 6e5], 'D', 1e-3, 'Start', [1 0 0]);
dt = 1e-6;  steps = 4e5;  M = 8;
S = run (st, M, dt, steps, 1, 1, 1, 'Events', true, 'Output', 'timestamps');
pi_ = (1 ./ k) / sum (1 ./ k);
E = S.Events;
assert (all (E.From == 0 | E.To == mod (E.From, 3) + 1), 'every change goes round the cycle');
% The time in each state: from each event to the molecule's next one (or
% the end).
[~, order] = sortrows ([E.Molecule, E.Time, (1:numel (E.Time))']);
who = E.Molecule(order);  t = E.Time(order);  to = E.To(order);
stop = [t(2:end); Inf];
stop([who(2:end) ~= who(1:end-1); true]) = steps * dt;
spent = accumarray (to, stop - t, [3 1])' / (M * steps * dt);
% Some 1e4 visits per state and molecule: the occupancy's error is some
% 0.5% of itself.
printf ('occupancy %s against %s\n', mat2str (spent, 4), mat2str (pi_, 4));
assert (abs (spent - pi_) < 0.02 * pi_);
photons = accumarray (S.State{1}, 1, [3 1])' / numel (S.State{1});
want = pi_ .* st.Brightness / sum (pi_ .* st.Brightness);
printf ('photons by state %s against %s\n', mat2str (photons, 4), mat2str (want, 4));
assert (abs (photons - want) < 0.02 * want);
assert (all (S.Molecule{1} >= 1 & S.Molecule{1} <= M));

% Two FRET states, the relaxation at r = k12 + k21 with r dt = 0.01, 0.1
% and 1 (k12 = 2 k21): the rate and the amplitudes of the donor, acceptor
% and cross correlations within 2%.  (A per-step probability k dt gives a
% rate of -log(1 - r dt)/dt, 0.5% fast at r dt = 0.01 and far off at 1.)
% A correlation estimated over T seconds is off by some sqrt(2/(r T)) of
% itself whatever the number of molecules: some 2e5 relaxation times
% (0.3%) and few molecules; against the shot noise, bins of 8 steps at
% r dt = 0.01 and brighter molecules at the shorter times.
e = [0.1 0.9];  M = 4;  dt = 1e-6;
for run_ = [0.01, 1024, 8, 1e6; 0.1, 128, 1, 3e6; 1, 128, 1, 3e6]'
  [rdt, blocks, bin, bright] = num2cell (run_){:};
  b = [1 1] * bright;
  Q = [b .* (1 - e); b .* e];            % channel x state
  r = rdt / dt;
  k12 = 2 * r / 3;  k21 = r / 3;
  st = velquor_states ('Rates', [0 k12; k21 0], 'Brightness', b, 'Efficiency', e, 'D', 1e-3);
  S = run (st, M, dt, 16384 * blocks, 2, 2, bin);
  p = [k21, k12] / r;
  dQ = Q(:, 1) - Q(:, 2);
  mQ = Q * p';
  A = p(1) * p(2) * (dQ * dQ') ./ (mQ * mQ');
  n = S.Counts;
  for xy = [1 1; 2 2; 1 2]'
    [rate, amp] = fitted (n(:, xy(1)), n(:, xy(2)), dt * bin, r, M, xy(1) == xy(2));
    printf ('r dt = %g, G_%d%d: rate %.4g (%.4g), amplitude %.4g (%.4g)\n', rdt, xy, rate, r, ...
            amp, A(xy(1), xy(2)));
    assert (abs (rate / r - 1) < 0.02, 'rate at r dt = %g', rdt);
    assert (abs (amp / A(xy(1), xy(2)) - 1) < 0.02, 'amplitude at r dt = %g', rdt);
  end
  assert (A(1, 2) < 0);
end

% The triplet: a bright singlet crossing by light at ke to a dark triplet
% that returns at kT.
ke = 1e5;  kT = 2e5;  M = 4;  dt = 1e-6;
st = velquor_states ('Rates', [0 0; kT 0], 'ExcitedRates', [0 ke; 0 0], 'Brightness', [2e6 0], 'D', 1e-3);
S = run (st, M, dt, 16384 * 48, 3, 1, 1);
[rate, amp] = fitted (S.Counts, S.Counts, dt, ke + kT, M, true);
T = ke / (ke + kT);
printf ('triplet: T %.4f (%.4f), TauT %.4g (%.4g) s\n', amp / (1 + amp), T, 1 / rate, 1 / (ke + kT));
assert (abs (amp / (1 + amp) / T - 1) < 0.02);
assert (abs (rate / (ke + kT) - 1) < 0.02);

% Bleaching from the bright state by light at kb, with a triplet: the time
% in the bright state is exponential at kb whatever the excursions, so the
% photons per molecule are geometric, P(n) = g (1-g)^n, g = kb/(b + kb).
bb = 2e5;  kb = 2e4;  kisc = 1e5;  kT = 2e5;  M = 4000;  dt = 1e-6;
st = velquor_states ('Rates', [0 0 0; kT 0 0; 0 0 0], 'ExcitedRates', [0 kisc kb; 0 0 0; 0 0 0], ...
                     'Brightness', [bb 0 0], 'D', 1e-3, 'Start', [1 0 0]);
life = (1 + kisc / kT) / kb;
S = run (st, M, dt, ceil (25 * life / dt), 4, 1, 1, 'Output', 'timestamps', 'Events', true);
% The few molecules at the surface re-enter, again and again, as new
% molecules: left out.
E = S.Events;
kept = true (M, 1);
kept(E.Molecule(E.From == 0 & E.Time > 0)) = false;
assert (sum (kept) > 0.99 * M);
per = accumarray (S.Molecule{1}, 1, [M 1])(kept);
n = numel (per);
g = kb / (bb + kb);
mean_n = (1 - g) / g;  sd_n = sqrt (1 - g) / g;
printf ('bleaching: %.3f photons per molecule (%.3f +- %.3f), P(0) %.4f (%.4f)\n', mean (per), ...
        mean_n, sd_n / sqrt (n), mean (per == 0), g);
assert (abs (mean (per) - mean_n) < 4 * sd_n / sqrt (n));
assert (abs (mean (per == 0) - g) < 4 * sqrt (g * (1 - g) / n));
assert (abs (std (per) / sd_n - 1) < 0.08);
gone = E.To == 3 & kept(E.Molecule);
assert (sum (gone) == n, 'every molecule bleached, once');
assert (all (S.State{1} == 1));
printf ('lifetime %.4g s (%.4g)\n', mean (E.Time(gone)), life);
assert (abs (mean (E.Time(gone)) / life - 1) < 4 * std (E.Time(gone)) / life / sqrt (n));

% Bursts under a 3D Gaussian of molecules with two states of equal
% brightness, E = 0.2 and 0.8, p = 1/2 each, switching at k each way
% (r = 2k).  Given its photons' times t_i (which the states do not move),
% a burst's E = mean of Bernoulli(e_i), e_i the state's E at t_i, has the
% variance 0.16/n + 0.09 (1/n + sum_(i~=j) exp(-r |t_i - t_j|)/n^2): the
% shot noise, and the states' own correlation.  Switching at 2e5 /s (a
% burst lasts some 0.3 ms), E lies between the states', around 0.5, its
% variance near the shot noise's 0.25/n; at 10 /s, the bursts show the two
% states, variance near 0.09.
prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
for case_ = {2e5, 'fast'; 10, 'slow'}'
  [kk, what] = case_{:};
  st = velquor_states ('Rates', [0 kk; kk 0], 'Brightness', 3e5, 'Efficiency', [0.2 0.8], 'D', 50);
  ex = velquor_experiment ('Radius', 1.5, 'Length', 4, 'Step', 1e-5, 'Duration', 8, 'Profile', prof, ...
                           'Species', velquor_species ('States', st, 'Count', 6));
  S = velquor_simulate (ex, 'Seed', 5, 'Output', 'timestamps', 'Progress', false);
  B = velquor_bursts (S, 'M', 10, 'Threshold', 2e4, 'MinPhotons', 40);
  n = sum (B.Photons, 2);
  E = B.Photons(:, 2) ./ n;
  t = sort (vertcat (S.Timestamps{:}));
  v = zeros (size (n));
  for b = 1:numel (n)
    ti = t(t >= B.Start(b) & t <= B.Stop(b));
    assert (numel (ti), n(b));
    v(b) = 0.25 / n(b) + 0.09 * (sum (sum (exp (-2 * kk * abs (ti - ti')))) - n(b)) / n(b)^2;
  end
  expected = mean (v);
  printf ('%s switching: %d bursts, E %.3f, variance %.4f (theory %.4f, shot noise %.4f)\n', what, ...
          numel (n), mean (E), var (E), expected, mean (0.25 ./ n));
  assert (numel (n) > 200);
  assert (var (E) > 0.7 * expected && var (E) < 1.35 * expected);
  if (strcmp (what, 'fast'))
    assert (abs (mean (E) - 0.5) < 4 * sqrt (expected / numel (n)));
    assert (all (E > 0.2 & E < 0.8));
  end
end

% D per state: molecules in a cylinder too large to meet its walls start in
% state 1 (D1) and switch to state 2 (D2) at k; over a second call of one
% block their displacement, per axis, over sqrt(2 (D1 t1 + D2 t2)) (t1 the
% whole steps begun in state 1, as the walk takes the D of the state at a
% step's start) is a standard normal.
D1 = 1;  D2 = 10;  k = 4;  dt = 1e-5;  M = 3000;  n = 16384;
P = [7, 100, 200, dt, n, 1, 4, 4, 1, 1, 0];
graphs = {[0 k; 0 0], zeros(2), [0; 0], [0; 0], [D1; D2], [1; 0]};
graphs = {[graphs{:}]};
table = [(1:M)', ones(M, 1), zeros(M, 2), ones(M, 1)];
[~, s1] = photonsim (P, table, [], 0, n, [], graphs);
[~, s2, ~, ~, ~, ev] = photonsim (P, table, s1, n, n, [], graphs);
% Those more than 10 um (over 5 times the largest rms displacement) from
% the walls at the second call's start; the others may meet them.
inner = hypot (s1(1, :), s1(2, :)) < 90 & abs (s1(3, :)) < 90;
assert (! any (ismember (ev(ev(:, 3) == 0, 2), find (inner))), 'a molecule far inside met a wall');
d = s2(1:3, :) - s1(1:3, :);
t1 = n * dt * (s1(5, :) == 1);
[~, at] = ismember (1:M, ev(ev(:, 3) > 0, 2));
switches = ev(ev(:, 3) > 0, :);
moved = at > 0;
t1(moved) = ceil ((switches(at(moved), 1)' - n * dt) / dt - 1e-9) * dt;
t2 = n * dt - t1;
assert (all (s2(5, moved & inner) == 2) && all (s1(5, moved & inner) == 1) && sum (moved & inner) > 0.15 * M);
z = d ./ sqrt (2 * (D1 * t1 + D2 * t2));
for group = {inner, 'all'; moved & inner, 'switched'; s1(5, :) == 2 & inner, 'in state 2'; ...
             s2(5, :) == 1 & inner, 'in state 1'}'
  [g, what] = group{:};
  v = var (reshape (z(:, g), [], 1));
  printf ('D per state, %s (%d): variance %.4f (1 +- %.4f)\n', what, sum (g), v, sqrt (2 / (3 * sum (g))));
  assert (abs (v - 1) < 4 * sqrt (2 / (3 * sum (g))));
end
