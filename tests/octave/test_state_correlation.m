% Two FRET states of equal D under the 3D Gaussian profile, simulated here:
% the walks of dyewalk, the states as exact trajectories (competing
% exponentials), each step's counts the profile at the step's end times the
% state's brightness integrated over the step.  Its donor, acceptor and
% cross correlations against velquor_theory's T.Correlation, the
% diffusion times (1 + A exp(-(k12+k21) tau)) plus the offset, over the
% lags before the walls are felt.  At short lags the kinetics raise the
% donor's correlation by half (A = 0.5) and the acceptor's by 22%, and lower
% the cross by a third; the scatter over seeds is some 3%.
1;  % a script with functions, not a function file

function [t, s] = alternate (k, s0, dur)
  % States 1, 2, 1, ... from s0, each sojourn exponential at its exit rate.
  steps = ceil (1.2 * dur * 2 / sum (1 ./ k)) + 100;
  s = mod ((0:steps - 1)' + s0 - 1, 2) + 1;
  t = [0; cumsum(-log (rand (steps, 1)) ./ k(s)(:))];
  assert (t(end) > dur);
end

function c = binned (t, s, q, edges)
  % The integral of q(state) over each bin, exactly.
  cum = [0; cumsum(q(s)(:) .* diff (t))];
  k = lookup (t, edges);
  c = diff (cum(k) + q(s(k))(:) .* (edges - t(k)));
end

prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
[R, H, D, dt, steps, M] = deal (1, 5, 400, 4e-6, 5e6, 2);
[k12, k21] = deal (2000, 1000);
st = velquor_states ('Rates', [0 k12; k21 0], 'Brightness', 1e5, 'Efficiency', [0.2 0.8], 'D', D);
sp = velquor_species ('D', D, 'Count', M, 'Brightness', 1e5, 'Efficiency', 0.6);
sp.States = st;
ex = velquor_experiment ('Radius', R, 'Length', H, 'Step', dt, 'Duration', steps * dt, ...
                         'Profile', prof, 'Species', sp);
T = velquor_theory (ex);

randn ('state', 1);
rand ('state', 1);
Q = 1e5 * [0.8 0.2; 0.2 0.8];
I = zeros (steps, 2);
edges = (0:steps)' * dt;
for m = 1:M
  P = double (dyewalk (D * 1e-3, R, H, steps * dt * 1e3, dt * 1e3));   % um^2/ms, ms
  W = prof.Eval (P(1, :), P(2, :), P(3, :))';
  [t, s] = alternate ([k12 k21], 1 + (rand > k21 / (k12 + k21)), steps * dt);
  I += W .* [binned(t, s, Q(:, 1), edges), binned(t, s, Q(:, 2), edges)];
end
clear P W;
lags = unique (round (logspace (0, log10 (0.5 * T.TauWall / dt), 10)))';
pairs = [1 1; 2 2; 1 2];
G = zeros (numel (lags), 3);
for i = 1:numel (lags)
  m = lags(i);
  for c = 1:3
    a = I(1:end - m, pairs(c, 1));
    b = I(1 + m:end, pairs(c, 2));
    G(i, c) = mean (a .* b) / (mean (a) * mean (b)) - 1;
  end
end
want = T.Correlation (lags * dt);
want = [want(:, 1, 1), want(:, 2, 2), want(:, 1, 2)];
printf ('%8s %10s %10s %10s\n', 'lag', 'donor', 'acceptor', 'cross');
printf ('%8d %10.4f %10.4f %10.4f\n', [lags, G ./ want - 1]');
assert (all (abs (G(:) ./ want(:) - 1) < 0.08), 'the simulation is off the theory by more than 8%');
% The kinetics lower the cross-correlation below that of molecules of the
% same mean brightness without states.
ex.Species = rmfield (sp, 'States');
plain = velquor_theory (ex).Correlation (lags * dt);
assert (all (G(:, 3) < 0.95 * plain(:, 1, 2)), 'the cross-correlation is not lowered by the kinetics');
disp ('test_state_correlation: passed');
