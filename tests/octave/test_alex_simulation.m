% Simulated lasers and detectors against theory computed here:
%  - the mean nanotime is tau_DA plus the IRF's mean, wrapped over the
%    period (the decay's density folded over the period);
%  - the fitted lifetime recovers the input within its error;
%  - E from the lifetime, 1 - tau_DA/tau_D, equals the intensity E at
%    gamma = 1; an acceptor photon after transfer comes tau_DA + tau_A late;
%  - under PIE and us-ALEX the corrected E equals the input E with alpha,
%    delta and gamma set, and S is 0.5, 1 and 0 for doubly labelled,
%    donor-only and acceptor-only molecules; the donor-only raw
%    proximity ratio is alpha/(1 + alpha);
%  - two FRET states switching slowly under PIE: each state's photons
%    have its own tau_DA in their mean nanotime, and its bursts its own
%    E and S, as molecules of one state would;
%  - under dead time the rate is n/(1 + n tau_d), and a detector's
%    autocorrelation is -1 below tau_d;
%  - afterpulsing adds P f(tau)/I to the autocorrelation, and the
%    cross-correlation of two detectors behind a 50/50 split is free of
%    both artefacts;
%  - dark counts are a background of their rate, and the jitter moves
%    each count by a normal of its width;
%  - the photons do not depend on the threads, and counts-only runs count
%    the photons a run with times keeps.
1;

function ex = experiment (sp, varargin)
  prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
  ex = velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', 1e-5, 'Profile', prof, ...
                           'Species', sp, varargin{:});
end

function m = wrapped_mean (mu, sigma, tau, T)
  % The mean of (g + e) mod T, g ~ N(mu, sigma^2) within [0, T), e ~ Exp(tau).
  m = mu + tau - T * exp (-(T - mu) / tau + sigma^2 / (2 * tau^2)) / (1 - exp (-T / tau));
end

warning ('off', 'velquor:velquor_experiment:nearWalls');

% Nanotimes of donor photons: wrap when tau is comparable to T (4 SE).
T = 25e-9;  mu = 2e-9;  sigma = 0.3e-9;
for c = {{20e-9, NaN}, {8e-9, 0.5}, {1e-9, 0.2}}
  [tauD, E] = c{1}{:};
  args = {'D', 50, 'Count', 20, 'Brightness', 3e5, 'DonorLifetime', tauD};
  if (! isnan (E))
    args = [args, {'Efficiency', E, 'AcceptorLifetime', 1e-9}];
  end
  exc = velquor_excitation ('Kind', 'pulsed', 'RepetitionRate', 1 / T, 'IRF', sigma, 'IRFOffset', mu);
  S = velquor_simulate (experiment (velquor_species (args{:}), 'Duration', 1, 'Excitation', exc), ...
                        'Seed', 3, 'Output', 'timestamps');
  n = S.Nanotimes{1} + S.TcspcUnit / 2;          % bin starts to bin centres
  tauDA = tauD * (1 - max (0, E));
  want = wrapped_mean (mu, sigma, tauDA, T);
  printf ('donor nanotime, tau_DA %.3g ns: %.4g ns (theory %.4g ns, %d photons)\n', ...
          tauDA * 1e9, mean (n) * 1e9, want * 1e9, numel (n));
  assert (abs (mean (n) - want) < 4 * std (n) / sqrt (numel (n)), 'mean nanotime at tau_DA %g', tauDA);
  assert (all (n >= 0 & n < T));
  if (tauD == 20e-9)
    % The timestamp is the pulse plus the nanotime.
    t = S.Timestamps{1};
    assert (max (abs (mod (t, T) - S.Nanotimes{1})) <= S.TcspcUnit * 1.001);
  end
end

% The lifetime fit recovers tau_DA; E from the lifetime is the intensity E
% (gamma = 1), and acceptor photons after transfer come tau_DA + tau_A late.
tauD = 4e-9;  tauA = 3e-9;  E = 0.3;  T = 50e-9;  mu = 1e-9;  sigma = 0.1e-9;
exc = velquor_excitation ('Kind', 'pulsed', 'RepetitionRate', 1 / T, 'IRF', sigma, 'IRFOffset', mu, ...
                          'TcspcUnit', 50e-12);
sp = velquor_species ('D', 50, 'Count', 30, 'Brightness', 3e5, 'Efficiency', E, 'DonorLifetime', tauD, ...
                      'AcceptorLifetime', tauA);
S = velquor_simulate (experiment (sp, 'Duration', 1, 'Excitation', exc), 'Seed', 4, 'Output', 'timestamps');
counts = accumarray (round (S.Nanotimes{1} / S.TcspcUnit) + 1, 1, [S.TcspcBins, 1]);
fit = velquor_fit_lifetime (counts, S.TcspcUnit, 'IRF', exc, 'Background', 0);
printf ('fitted tau_DA %.4g ns +- %.2g (input %.4g ns)\n', fit.Tau * 1e9, fit.TauSE * 1e9, tauD * (1 - E) * 1e9);
assert (abs (fit.Tau - tauD * (1 - E)) < 3.5 * fit.TauSE && fit.TauSE < 0.01 * tauD);
nD = numel (S.Timestamps{1});  nA = numel (S.Timestamps{2});
Eint = nA / (nA + nD);
Etau = 1 - fit.Tau / tauD;
seE = sqrt (Eint * (1 - Eint) / (nA + nD));
printf ('E from the lifetime %.4f +- %.4f, from the intensities %.4f +- %.4f\n', Etau, ...
        fit.TauSE / tauD, Eint, seE);
assert (abs (Etau - Eint) < 4 * hypot (fit.TauSE / tauD, seE));
a = S.Nanotimes{2} + S.TcspcUnit / 2;
want = mu + tauD * (1 - E) + tauA;                  % the wrap is below 1e-4 of it here
assert (abs (mean (a) - want) < 4 * std (a) / sqrt (numel (a)));

% PIE and us-ALEX: bursts of doubly labelled, donor-only and
% acceptor-only molecules, with leakage, direct excitation and unequal
% efficiencies.  gamma = etaA/etaD + alpha: the donor photons that leak
% are missing from the donor channel.
alpha = 0.08;  d = 0.06;  E = 0.4;  etaD = 0.5;  etaA = 0.7;  gamma = etaA / etaD + alpha;
det = velquor_detectors ('Efficiency', [etaD etaA], 'Leakage', alpha);
life = {'DonorLifetime', 3e-9, 'AcceptorLifetime', 2e-9, 'D', 30, 'Count', 2};
B0 = 3e5;
both = velquor_species (life{:}, 'Brightness', B0, 'AcceptorBrightness', B0, 'Efficiency', E);
donly = velquor_species (life{:}, 'Brightness', B0, 'Efficiency', 0);
aonly = velquor_species (life{:}, 'Brightness', 0, 'AcceptorBrightness', B0);
lasers = {velquor_excitation('Kind', 'pulsed', 'RepetitionRate', 40e6, 'IRF', 1e-10, 'IRFOffset', 1e-9, ...
                             'Alternation', 'PIE', 'DirectExcitation', d), d;
          velquor_excitation('Alternation', 'usALEX', 'Periods', [50e-6 50e-6], ...
                             'DirectExcitation', d), d};
for k = 1:rows (lasers)
  exc = lasers{k, 1};
  alex = {'Alpha', alpha, 'Delta', lasers{k, 2}, 'Gamma', gamma, 'Beta', 1, 'MinPhotons', 40};
  for c = {{both, 0.5, E}, {donly, 1, NaN}, {aonly, 0, NaN}}
    [sp, want, Ewant] = c{1}{:};
    S = velquor_simulate (experiment (sp, 'Duration', 4, 'Excitation', exc, 'Detectors', det), ...
                          'Seed', 5, 'Output', 'timestamps');
    B = velquor_alex (S, alex{:});
    % Pooled over the bursts: the ratios of the photon sums.
    n = @(f) sum (B.(f));
    F = n('DexAem') - alpha * n('DexDem') - lasers{k, 2} * n('AexAem');
    Sp = (F + gamma * n('DexDem')) / (F + gamma * n('DexDem') + n('AexAem'));
    printf ('%s, S %.3f (%d bursts; want %g)', exc.Alternation, Sp, numel (B.S), want);
    assert (numel (B.S) >= 10);
    % Errors of the pooled ratios as binomial shares of their photons.
    seS = sqrt (max (Sp * (1 - Sp), 0.01) / (n('DexDem') + n('DexAem') + n('AexAem')));
    assert (abs (Sp - want) < 4 * seS + 0.002, 'S of %s', exc.Alternation);
    if (! isnan (Ewant))
      Ep = F / (F + gamma * n('DexDem'));
      printf (', E %.3f (want %g)', Ep, Ewant);
      seE = sqrt (Ep * (1 - Ep) / (n('DexDem') + n('DexAem')));
      assert (abs (Ep - Ewant) < 4 * seE + 0.002, 'corrected E of %s', exc.Alternation);
    end
    if (want == 1)
      raw = n('DexAem') / (n('DexAem') + n('DexDem'));
      se = sqrt (raw * (1 - raw) / (n('DexAem') + n('DexDem')));
      printf (', raw ratio %.4f +- %.4f (want %.4f)', raw, se, alpha / (1 + alpha));
      assert (abs (raw - alpha / (1 + alpha)) < 4 * se, 'donor-only raw ratio of %s', exc.Alternation);
    end
    printf ('\n');
  end
end

% Two FRET states switching slowly under PIE, each with its own donor
% lifetime and acceptor brightness: the donor photons of each state have
% the mean nanotime of its tau_DA, and the bursts within one state its E
% and S, gamma X/(gamma X + Y), as molecules of that state alone.  The
% decays are short beside the PIE windows (T/2): the photons that cross
% into the other laser's window, some 1e-3, are below the bounds.
T = 50e-9;  mu = 1e-9;  sigma = 0.2e-9;  d = 0.05;
Es = [0.2 0.7];  tauD = [4e-9 3e-9];  B0 = 3e5;  Y = [B0, B0 / 3];
st = velquor_states ('Rates', [0 4; 4 0], 'Brightness', B0, 'Efficiency', Es, 'D', 30, ...
                     'DonorLifetime', tauD, 'AcceptorLifetime', [2e-9 1.5e-9], 'AcceptorBrightness', Y);
exc = velquor_excitation ('Kind', 'pulsed', 'RepetitionRate', 1 / T, 'IRF', sigma, 'IRFOffset', mu, ...
                          'Alternation', 'PIE', 'DirectExcitation', d);
S = velquor_simulate (experiment (velquor_species ('States', st, 'Count', 3), 'Duration', 6, ...
                                  'Excitation', exc), 'Seed', 12, 'Output', 'timestamps');
for i = 1:2
  k = S.State{1} == i;
  n = S.Nanotimes{1}(k) + S.TcspcUnit / 2;
  want = wrapped_mean (mu, sigma, tauD(i) * (1 - Es(i)), T);
  printf ('state %d: donor nanotime %.4g ns (theory %.4g ns, %d photons)\n', i, mean (n) * 1e9, ...
          want * 1e9, numel (n));
  assert (abs (mean (n) - want) < 4 * std (n) / sqrt (numel (n)), 'mean nanotime of state %d', i);
end
B = velquor_alex (S, 'Alpha', 0, 'Delta', d, 'Gamma', 1, 'Beta', 1, 'MinPhotons', 40);
t = vertcat (S.Timestamps{:});  state = vertcat (S.State{:});
share = arrayfun (@(a, b) mean (state(t >= a & t <= b) == 1), B.Start, B.Stop);
for i = 1:2
  in = share == 2 - i;                               % bursts all within state i
  n = @(f) sum (B.(f)(in));
  F = n('DexAem') - d * n('AexAem');
  Ep = F / (F + n('DexDem'));
  Sp = (F + n('DexDem')) / (F + n('DexDem') + n('AexAem'));
  Swant = B0 / (B0 + Y(i));
  printf ('state %d: %d bursts, E %.3f (want %g), S %.3f (want %.3f)\n', i, sum (in), Ep, Es(i), Sp, Swant);
  assert (sum (in) >= 5);
  seE = sqrt (Ep * (1 - Ep) / (n('DexDem') + n('DexAem')));
  seS = sqrt (Sp * (1 - Sp) / (n('DexDem') + n('DexAem') + n('AexAem')));
  assert (abs (Ep - Es(i)) < 4 * seE + 0.002, 'E of state %d', i);
  assert (abs (Sp - Swant) < 4 * seS + 0.002, 'S of state %d', i);
end

% Dead time on a Poisson background: the rate n/(1 + n tau_d); no two
% counts closer than tau_d, so the autocorrelation is -1 at lags below it.
dark = velquor_species ('D', 50, 'Count', 1, 'Brightness', 0);
n = 2e6;  taud = 100e-9;
S = velquor_simulate (experiment (dark, 'Duration', 0.5, 'Background', n, ...
                                  'Detectors', velquor_detectors ('Channels', 1, 'DeadTime', taud)), ...
                      'Seed', 6, 'Output', 'both');
t = S.Timestamps{1};
want = n / (1 + n * taud) * 0.5;
printf ('dead time: %d counts (theory %.0f)\n', numel (t), want);
% The counts of a dead-time-limited process vary less than Poisson's.
assert (abs (numel (t) - want) < 4 * sqrt (want));
assert (min (diff (t)) >= taud * (1 - 1e-9));
assert (sum (S.Counts), numel (t));
[tau, G] = velquor_correlate (t, [], 'Timestamps', true, 'BinTime', 10e-9, 'Duration', 0.5, 'MaxLag', 1e-6);
assert (all (G(tau <= taud - 10e-9) == -1));
assert (G(find (tau >= 3 * taud, 1)) > -0.1);

% Afterpulsing on a Poisson background: P f(tau)/I in the autocorrelation
% (and P^2 (f*f)(tau)/I of the afterpulses' own afterpulses).
P = 0.02;  m = 1e-6;  w = 1e-7;  taud = 50e-9;
det = velquor_detectors ('Channels', 1, 'DeadTime', taud, 'Afterpulsing', P, 'AfterpulseDelay', m);
S = velquor_simulate (experiment (dark, 'Duration', 16, 'Background', 5e4, 'Detectors', det), ...
                      'Seed', 7, 'Output', 'timestamps');
[tau, G, se] = velquor_correlate (S.Timestamps{1}, [], 'Timestamps', true, 'BinTime', w, ...
                                  'Duration', 16, 'MaxLag', 3e-6);
I = numel (S.Timestamps{1}) / 16;
% Pairs in bins k apart lie (k-1)w .. (k+1)w apart, weighted by the
% triangle of the bins' overlap.
k = round (tau / w);
f = @(s) (P * exp (-s / m) / m + P^2 * s .* exp (-s / m) / m^2) / I;
tri = arrayfun (@(j) quadgk (@(s) f (s) .* (1 - abs (s - j * w) / w), max (0, (j - 1) * w), (j + 1) * w) / w, k);
use = tau > taud + w & tau < 2.5e-6;               % the bins' pairs past the dead time
printf ('afterpulsing: G %.3f .. %.3f, theory %.3f .. %.3f\n', G(find (use, 1)), ...
        G(find (use, 1, 'last')), tri(find (use, 1)), tri(find (use, 1, 'last')));
assert (all (abs (G(use) - tri(use)) < 4 * se(use)));
assert (all (G(tau < taud) == -1));

% Behind a 50/50 split (E = 0.5 sends each photon to either channel), the
% cross-correlation of two such detectors is that of ideal ones, while
% each one's autocorrelation is -1 below the dead time.
sp = velquor_species ('D', 20, 'Count', 3, 'Brightness', 4e5, 'Efficiency', 0.5);
det = velquor_detectors ('DeadTime', taud, 'Afterpulsing', P, 'AfterpulseDelay', m);
base = {'Duration', 4, 'Background', [2e4 2e4]};
S = velquor_simulate (experiment (sp, base{:}, 'Detectors', det), 'Seed', 7, 'Output', 'timestamps');
ideal = velquor_simulate (experiment (sp, base{:}), 'Seed', 7, 'Output', 'timestamps');
corr = {'Timestamps', true, 'BinTime', w, 'Duration', 4, 'MaxLag', 3e-6};
[tau, G11] = velquor_correlate (S.Timestamps{1}, [], corr{:});
[~, G12, se12] = velquor_correlate (S.Timestamps{1}, S.Timestamps{2}, corr{:});
[~, I12] = velquor_correlate (ideal.Timestamps{1}, ideal.Timestamps{2}, corr{:});
printf ('split: G12 %.3f (ideal %.3f) at %g s\n', G12(1), I12(1), tau(1));
assert (all (abs (G12 - I12) < 4 * se12), 'the cross-correlation behind a split');
assert (all (G11(tau < taud) == -1));
assert (G11(1) > 0.2);                             % the molecules' correlation, with afterpulses

% Dark counts: a background of their rate in each channel, molecule 0.
S = velquor_simulate (experiment (setfield (dark, 'Efficiency', 0), 'Duration', 10, ...
                                  'Detectors', velquor_detectors ('DarkCounts', [300 120])), ...
                      'Seed', 8, 'Output', 'both');
got = cellfun (@numel, S.Timestamps);
printf ('dark counts: %d and %d in 10 s (theory 3000 and 1200)\n', got);
assert (abs (got - [3000 1200]) < 4 * sqrt ([3000 1200]));
assert (all (cellfun (@(w) all (w == 0), S.Molecule)));
assert (sum (S.Counts), got);
% Jitter: the same counts (its draws are a stream of their own), each
% moved by a normal of its standard deviation.
sigma = 50e-12;
base = {'Duration', 1, 'Background', 2e4};
S0 = velquor_simulate (experiment (dark, base{:}, 'Detectors', velquor_detectors ('Channels', 1)), ...
                       'Seed', 9, 'Output', 'timestamps');
S1 = velquor_simulate (experiment (dark, base{:}, 'Detectors', velquor_detectors ('Channels', 1, 'Jitter', sigma)), ...
                       'Seed', 9, 'Output', 'timestamps');
d = S1.Timestamps{1} - S0.Timestamps{1};
n = numel (d);
printf ('jitter: %d counts moved by %.4g ps rms (%.4g ps)\n', n, std (d) * 1e12, sigma * 1e12);
assert (abs (mean (d)) < 4 * sigma / sqrt (n) && abs (std (d) / sigma - 1) < 4 / sqrt (2 * n));
% The same photons on any number of threads; a counts-only run gives the
% counts of the kept photons.
exc = velquor_excitation ('Kind', 'pulsed', 'RepetitionRate', 40e6, 'IRF', 1e-10, 'IRFOffset', 1e-9, ...
                          'Alternation', 'PIE', 'DirectExcitation', 0.05);
det = velquor_detectors ('Efficiency', [0.6 0.7], 'Leakage', 0.05, 'DeadTime', 20e-9, ...
                         'Afterpulsing', 0.01, 'DarkCounts', 100, 'Jitter', 30e-12);
sp = velquor_species ('D', 50, 'Count', 3, 'Brightness', 2e5, 'Efficiency', 0.4, 'AcceptorBrightness', 1e5, ...
                      'DonorLifetime', 4e-9, 'AcceptorLifetime', 3e-9);
ex = experiment (sp, 'Duration', 1, 'BinSteps', 10, 'Excitation', exc, 'Detectors', det, 'Background', [100 100]);
one = velquor_simulate (ex, 'Seed', 10, 'Output', 'both', 'Threads', 1);
three = velquor_simulate (ex, 'Seed', 10, 'Output', 'both', 'Threads', 3);
counts = velquor_simulate (ex, 'Seed', 10, 'Threads', 2);
assert (isequal (one.Timestamps, three.Timestamps) && isequal (one.Nanotimes, three.Nanotimes) ...
        && isequal (one.Molecule, three.Molecule) && isequal (one.Counts, counts.Counts));
for c = 1:2
  assert (accumarray (floor (one.Timestamps{c} / ex.BinTime) + 1, 1, [rows(one.Counts), 1]), one.Counts(:, c));
end
printf ("threads: %d counts, the same on 1, 2 and 3 threads\n", sum (one.Counts(:)));
assert (sum (one.Counts(:)) > 300 && isempty (counts.Timestamps{1}));
disp ('test_alex_simulation: passed');
