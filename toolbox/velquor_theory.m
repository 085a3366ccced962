% -*- texinfo -*-
% @deftypefn {} {@var{T} =} velquor_theory (@var{ex})
% What the experiment @var{ex} (from @code{velquor_experiment}) should
% show, computed from its description alone.
%
% A molecule walks in steps of deviation sigma = sqrt(2 D dt) per axis and
% is watched only at the end of each step.  Its stationary density is
% 1/Vwalk in the bulk, with
%
% @display
% Vwalk = pi R^2 H + beta sigma S,   beta = -zeta(1/2)/sqrt(2 pi) = 0.5826,
% @end display
%
% @noindent
% S the cylinder's surface, and the rest of its time, beta sigma S/Vwalk,
% is spent in a thin layer at the surface.  So the average of any f over
% the walk is (int f dV + beta sigma int f dS)/Vwalk: @code{IntW} and
% @code{IntW2} are these integrals of W and W^2 (um^3), and
% @code{Veff} = IntW^2/IntW2.  Gaussian profiles are integrated in closed
% form, custom ones numerically (@code{integral3}, @code{integral2}).
%
% Fields of @var{T} (one value per species where the quantity belongs to a
% species, one per channel otherwise; rates in counts/s):
% @table @code
% @item Vwalk, IntW, IntW2, Veff
% as above, per species (sigma depends on D).
% @item N
% mean number of molecules in Veff, per species: Count*Veff/Vwalk.
% @item TauD
% diffusion time W0^2/(4D) per species (NaN for a custom or a uniform
% profile).
% @item TauWall
% per species, the lag up to which the correlation is that of free
% diffusion, G0*g(tau) + Offset: the time a molecule takes to diffuse
% from the profile's edge to the nearest wall, the lesser of
% (R - W0)^2/(4D) (across the axis, mean square 4 D tau) and, for a
% gaussian3d profile, (H/2 - Z0)^2/(2D) (along it, 2 D tau).  After it,
% molecules that left the focus re-enter through the walls and G relaxes
% from Offset towards 0, which the free-diffusion model cannot follow;
% @code{velquor_fit_fcs} with @qcode{'Experiment'} fits lags up to it.
% 0 when the profile reaches a wall, NaN for a custom profile, Inf for
% an experiment with an open boundary (no walls) and for a uniform
% profile (W = 1 everywhere: a fixed number of molecules gives no number
% fluctuations, and the correlation is that of the states alone).  A
% gaussian2d profile ignores the caps: keep H long against R for it,
% since the caps are felt at once by the molecules near them.
% @item E
% FRET efficiency per species (NaN where none was given).
% @item MeanRate
% sum over species of Count*B*share*<W>, plus the background, per channel;
% the share is 1 for one channel, (1-E) for the donor and E for the
% acceptor.
% @item G0, Offset
% per channel, the autocorrelation G(tau) = G0*g(tau) + Offset of the
% counts (g = 1 at tau = 0, the shape that @code{velquor_fit_fcs}
% fits): G0 = sum Count*(B share)^2 <W^2> / MeanRate^2 and
% Offset = -sum Count*(B share <W>)^2 / MeanRate^2, the mark of a fixed
% number of molecules in a closed volume.  For one species without
% background G0 = 1/N.  Background lowers both by the square of the
% signal's share of the counts.
% @item Q
% Mandel's Q of the counts in bins of BinSteps = k steps, per channel.
% For one-step bins Q = sum Count*(B share dt)^2 (<W^2> - <W>^2) /
% <counts>.  A longer bin adds up k steps whose W are correlated, so its
% variance is k times the one-step variance plus 2 sum_(l=1)^(k-1) (k-l)
% times the covariance at lag l steps, Count*(B share dt)^2 (<W^2> g(l dt)
% - <W>^2), with g the free-diffusion shape of the profile; Q grows with
% k towards G0*MeanRate*k*dt while k*dt is short against TauD.  NaN for
% a custom profile with k > 1, and where a species' states make its
% brightness fluctuate.
% @item Correlation
% a function: @code{T.Correlation (tau)} is G_XY(tau) for every pair of
% channels (numel(tau) x Channels x Channels; the autocorrelations on
% the diagonal, G0*g(tau) + Offset), the cross-correlation of donor and
% acceptor off it.  NaN for a custom profile.
% @end table
%
% A species may carry states (@code{velquor_states}) in its field
% @code{States}: its brightness per channel is then their mean, and its
% correlation that of free diffusion times the kinetics of its states,
% <W^2> g(tau) (1 + K_XY(tau)) - <W>^2 (@code{velquor_state_theory}'s
% @code{Kinetic}), which G0 includes at tau = 0.  That holds where the
% rates do not depend on the excitation (no @code{ExcitedRates}) and all
% states diffuse alike, and for any states in a uniform profile (W = 1
% in the whole cylinder, where the correlation is the kinetics alone,
% G = K_XY(tau)/Count for one species); for other states MeanRate, G0 and the
% correlation are NaN, and @code{velquor_state_theory} gives their
% kinetics under a uniform excitation and the triplet term averaged over
% a Gaussian profile.
%
% @example
% prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
% sp = velquor_species ('D', 400, 'Count', 1, 'Brightness', 3e5);
% ex = velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', 4e-6, ...
%                          'Duration', 1, 'Profile', prof, 'Species', sp);
% T = velquor_theory (ex);
% [T.G0, T.Q, T.MeanRate]
% @end example
% @seealso{velquor_experiment, velquor_fit_fcs, velquor_pch, velquor_correlate}
% @end deftypefn

function T = velquor_theory (ex)
  me = 'velquor_theory';
  if (nargin ~= 1)
    error ('velquor:velquor_theory:ex', '%s: expected an experiment from velquor_experiment', me);
  end
  ex = check_experiment (ex, me);
  beta = 0.5825971579390106;   % -zeta(1/2)/sqrt(2 pi)
  R = ex.Radius;
  H = ex.Length;
  dt = ex.Step;
  k = ex.BinSteps;
  prof = ex.Profile;
  sp = reshape (ex.Species, 1, []);
  S = 2 * pi * R * H + 2 * pi * R^2;
  D = [sp.D];
  M = [sp.Count];
  B = [sp.Brightness];
  E = NaN (1, numel (sp));
  for s = 1:numel (sp)
    if (~ isempty (sp(s).Efficiency) && ~ isnan (sp(s).Efficiency))
      E(s) = sp(s).Efficiency;
    end
  end

  [volume1, surface1] = integrals (prof, R, H, 1);
  [volume2, surface2] = integrals (prof, R, H, 2);
  layer = beta * sqrt (2 * D * dt);
  Vwalk = pi * R^2 * H + layer * S;
  IntW = volume1 + layer * surface1;
  IntW2 = volume2 + layer * surface2;
  W1 = IntW ./ Vwalk;          % <W> over the walk
  W2 = IntW2 ./ Vwalk;         % <W^2>
  Veff = IntW.^2 ./ IntW2;
  if (strcmp (prof.Kind, 'custom'))
    TauD = NaN (size (D));
    TauWall = TauD;
  elseif (strcmp (prof.Kind, 'uniform'))
    TauD = NaN (size (D));         % W does not change as molecules move
    TauWall = Inf (size (D));
  else
    TauD = prof.W0^2 ./ (4 * D);
    TauWall = max (0, R - prof.W0)^2 ./ (4 * D);
    if (isfinite (prof.Z0))
      TauWall = min (TauWall, max (0, H / 2 - prof.Z0)^2 ./ (2 * D));
    end
  end
  if (isfield (ex, 'Boundary') && ischar (ex.Boundary) && strcmpi (ex.Boundary, 'open'))
    TauWall(:) = Inf;      % a window on an unbounded solution has no walls
  end

  if (ex.Channels == 1)
    share = ones (1, numel (sp));
  else
    Ez = E;
    Ez(isnan (Ez)) = 0;
    share = [1 - Ez; Ez];
  end
  % Species with states (velquor_states): their mean brightness and the
  % kinetic part of their correlation, from velquor_state_theory.
  bright = B .* share;
  kinetic = cell (1, numel (sp));
  for s = 1:numel (sp)
    if (isfield (sp, 'States') && ~ isempty (sp(s).States))
      [bright(:, s), kinetic{s}] = state_species (sp(s).States, ex.Channels, strcmp (prof.Kind, 'uniform'));
    end
  end
  MeanRate = zeros (1, ex.Channels);
  G0 = MeanRate;
  Offset = MeanRate;
  Q = MeanRate;
  lags = 1:k - 1;
  for c = 1:ex.Channels
    b = bright(c, :);
    MeanRate(c) = sum (M .* b .* W1) + ex.Background(c);
    at0 = cellfun (@(K) at_zero (K, c), kinetic);
    G0(c) = sum (M .* b.^2 .* (1 + at0) .* W2) / MeanRate(c)^2;
    Offset(c) = -sum (M .* (b .* W1).^2) / MeanRate(c)^2;
    % Variance of one bin's expected count, in units of dt^2.
    v = 0;
    for s = 1:numel (sp)
      if (k > 1)
        cov = sum ((k - lags) .* (W2(s) * shape (prof, lags * dt, TauD(s)) - W1(s)^2));
      else
        cov = 0;
      end
      v = v + M(s) * b(s)^2 * (k * (W2(s) - W1(s)^2) + 2 * cov);
    end
    Q(c) = v * dt / (k * MeanRate(c));
    if (any (at0 ~= 0))
      Q(c) = NaN;     % the kinetics within and across bins are not in it
    end
  end
  correlation = @(tau) correlations (tau(:), M, bright, kinetic, W1, W2, MeanRate, prof, TauD);
  T = struct ('Vwalk', Vwalk, 'IntW', IntW, 'IntW2', IntW2, 'Veff', Veff, ...
              'N', M .* Veff ./ Vwalk, 'TauD', TauD, 'TauWall', TauWall, 'E', E, ...
              'MeanRate', MeanRate, ...
              'G0', G0, 'Offset', Offset, 'Q', Q, 'Correlation', correlation);
end

function [b, K] = state_species (st, channels, uniform)
  % Mean brightness per channel and the kinetic part of the correlation
  % (a function of tau, lags x channels x channels) of a species with
  % states, exact where its rates do not depend on the excitation and its
  % states diffuse alike, or in a uniform profile (W = 1 wherever it is);
  % NaN otherwise (see velquor_state_theory).
  Th = velquor_state_theory (st);
  b = Th.MeanBrightness(:);
  A = Th.Amplitude;
  if (channels > numel (b))
    b(2) = 0;                 % no efficiencies: all to the donor
    A(2, 2, :) = 0;
  end
  if (~ uniform && (any (st.ExcitedRates(:) > 0) || any (st.D ~= st.D(1))))
    b(:) = NaN;
  end
  K = @(tau) states_kinetic (A, Th.Rates, tau);
end

function k = at_zero (K, c)
  k = 0;
  if (~ isempty (K))
    k = K (0)(1, c, c);
  end
end

function G = correlations (tau, M, bright, kinetic, W1, W2, MeanRate, prof, TauD)
  % G_XY(tau) for every pair of channels: the sum over species of
  % Count b_X b_Y (<W^2> g(tau) (1 + K_XY(tau)) - <W>^2), over the mean
  % rates; K the kinetic part of a species with states, 0 otherwise.
  C = numel (MeanRate);
  G = zeros (numel (tau), C, C);
  for s = 1:numel (M)
    f = ones (numel (tau), C, C);
    if (~ isempty (kinetic{s}))
      f = 1 + kinetic{s} (tau);
    end
    g = shape (prof, tau, TauD(s));
    for x = 1:C
      for y = 1:C
        G(:, x, y) += M(s) * bright(x, s) * bright(y, s) * (W2(s) * g .* f(:, x, y) - W1(s)^2) ...
                      / (MeanRate(x) * MeanRate(y));
      end
    end
  end
end

function [volume, surface] = integrals (prof, R, H, p)
  % int W^p over the cylinder and over its surface (side wall and caps).
  switch (prof.Kind)
    case {'gaussian3d', 'gaussian2d'}
      % W^p is the profile with both radii divided by sqrt(p); it factors
      % into a lateral part over the disc and an axial part over z.
      w = prof.W0 / sqrt (p);
      disc = pi * w^2 / 2 * (1 - exp (-2 * R^2 / w^2));
      rim = exp (-2 * R^2 / w^2);                 % lateral part on the side wall
      if (isinf (prof.Z0))
        axial = H;
        cap = 1;
      else
        z = prof.Z0 / sqrt (p);
        axial = z * sqrt (pi / 2) * erf (H / (sqrt (2) * z));
        cap = exp (-H^2 / (2 * z^2));             % axial part at z = +-H/2
      end
      volume = disc * axial;
      surface = 2 * pi * R * rim * axial + 2 * disc * cap;
    case 'uniform'
      volume = pi * R^2 * H;
      surface = 2 * pi * R * H + 2 * pi * R^2;
    otherwise
      f = @(x, y, z) prof.Eval (x, y, z).^p;
      tol = {'AbsTol', 1e-12, 'RelTol', 1e-9};
      volume = integral3 (@(r, a, z) f (r .* cos (a), r .* sin (a), z) .* r, ...
                          0, R, 0, 2 * pi, -H / 2, H / 2, tol{:});
      side = integral2 (@(a, z) f (R * cos (a), R * sin (a), z) * R, ...
                        0, 2 * pi, -H / 2, H / 2, tol{:});
      caps = 0;
      for zc = [-H / 2, H / 2]
        caps = caps + integral2 (@(r, a) f (r .* cos (a), r .* sin (a), zc + 0 * r) .* r, ...
                                 0, R, 0, 2 * pi, tol{:});
      end
      surface = side + caps;
  end
end

function g = shape (prof, tau, tauD)
  % Correlation of W over a lag tau of free diffusion, relative to tau = 0.
  switch (prof.Kind)
    case 'gaussian3d'
      kappa2 = (prof.Z0 / prof.W0)^2;
      g = 1 ./ ((1 + tau / tauD) .* sqrt (1 + tau / (kappa2 * tauD)));
    case 'gaussian2d'
      g = 1 ./ (1 + tau / tauD);
    case 'uniform'
      g = ones (size (tau));
    otherwise
      g = NaN (size (tau));
  end
end

%!shared prof, sp
%! prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
%! sp = velquor_species ('D', 400, 'Count', 1, 'Brightness', 3e5);

%!test
%! % In a cylinder far larger than the spot, the textbook values:
%! % int W = (pi/2)^1.5 w0^2 z0, Veff = pi^1.5 w0^2 z0, G0 = Vwalk/Veff.
%! ex = velquor_experiment ('Radius', 3, 'Length', 12, 'Step', 1e-6, 'Duration', 1e-3, ...
%!                          'Profile', prof, 'Species', sp);
%! T = velquor_theory (ex);
%! sigma = sqrt (2 * 400 * 1e-6);
%! V = pi * 9 * 12 + 0.5825971579390106 * sigma * (2 * pi * 3 * 12 + 2 * pi * 9);
%! assert (T.Vwalk, V, 1e-12 * V);
%! assert (T.IntW, (pi / 2)^1.5 * 0.25^2 * 0.75, 1e-12);
%! assert (T.Veff, pi^1.5 * 0.25^2 * 0.75, 1e-12);
%! assert (T.G0, V / T.Veff, 1e-9 * T.G0);
%! assert (T.N, 1 / T.G0, 1e-12);
%! assert (T.Offset, -1, 1e-12);
%! assert (T.MeanRate, 3e5 * T.IntW / V, 1e-9);
%! assert (T.TauD, 0.25^2 / 1600, 1e-15);
%! % The walls are 2.75 um across and 5.25 um along the axis from the
%! % profile's edge: the side wall is nearer in time.
%! assert (T.TauWall, 2.75^2 / 1600, 1e-15);
%! ex.Boundary = 'open';
%! assert (velquor_theory (ex).TauWall, Inf);
%! % One-step bins: Q = B dt (<W^2> - <W>^2) / <W>.
%! W1 = T.IntW / V; W2 = T.IntW2 / V;
%! assert (T.Q, 3e5 * 1e-6 * (W2 - W1^2) / W1, 1e-9);

%!test
%! % The surface layer, and the numerical integration of custom profiles:
%! % the same Gaussian as a custom profile, in a cylinder that cuts it
%! % (W is far from zero on the walls), gives the same integrals.  A 2D
%! % profile has W = 1 on the caps' axis, so the layer adds beta sigma
%! % times the disc's integral at each cap.
%! custom = velquor_profile ('Kind', 'custom', 'Function', prof.Eval);
%! T = {};
%! for p = {prof, custom}
%!   ex = velquor_experiment ('Radius', 0.3, 'Length', 1, 'Step', 1e-5, 'Duration', 1e-3, ...
%!                            'Profile', p{1}, 'Species', sp);
%!   T{end+1} = velquor_theory (ex);
%! end
%! assert ([T{2}.IntW, T{2}.IntW2], [T{1}.IntW, T{1}.IntW2], 1e-8 * T{1}.IntW);
%! % A profile that reaches the caps leaves no lag of free diffusion.
%! assert ([T{1}.TauWall, isnan(T{2}.TauWall)], [0, true]);
%! layer = 0.5825971579390106 * sqrt (2 * 400 * 1e-5);
%! flat = velquor_profile ('Kind', 'gaussian2d', 'W0', 0.25);
%! ex = velquor_experiment ('Radius', 2, 'Length', 1, 'Step', 1e-5, 'Duration', 1e-3, ...
%!                          'Profile', flat, 'Species', sp);
%! T2 = velquor_theory (ex);
%! disc = pi * 0.25^2 / 2;
%! assert (T2.IntW, disc * (1 + 2 * layer), 1e-9);
%! assert (T2.IntW2, disc / 2 * (1 + 2 * layer), 1e-9);
%! assert (T2.TauWall, 1.75^2 / 1600, 1e-15);     % no caps for a 2D profile
%! ex.BinSteps = 2;
%! ex.Profile = custom;
%! assert (isnan (velquor_theory (ex).Q));

%!test
%! % Two channels, background, several species: each channel's rate and
%! % G0 from its share, and Q for bins of k steps against the sum over the
%! % pairs of steps in a bin written out.
%! a = velquor_species ('D', 400, 'Count', 2, 'Brightness', 2e5, 'Efficiency', 0.25);
%! b = velquor_species ('D', 100, 'Count', 3, 'Brightness', 1e5);
%! ex = velquor_experiment ('Radius', 1, 'Length', 4, 'Step', 2e-6, 'Duration', 1e-3, 'BinSteps', 5, ...
%!                          'Profile', prof, 'Species', [a b], 'Background', [300 700]);
%! T = velquor_theory (ex);
%! assert (T.E, [0.25 NaN]);
%! W1 = T.IntW ./ T.Vwalk; W2 = T.IntW2 ./ T.Vwalk;
%! share = [0.75 1; 0.25 0];
%! rate = [2 3] .* [2e5 1e5] .* W1;
%! assert (T.MeanRate, [sum(share(1, :) .* rate) + 300, sum(share(2, :) .* rate) + 700], 1e-9);
%! kappa = 3;
%! for c = 1:2
%!   b2 = [2 3] .* ([2e5 1e5] .* share(c, :)).^2;
%!   assert (T.G0(c), sum (b2 .* W2) / T.MeanRate(c)^2, 1e-12);
%!   v = 0;
%!   for i = 1:5
%!     for j = 1:5
%!       tau = abs (i - j) * 2e-6;
%!       g = 1 ./ ((1 + tau ./ T.TauD) .* sqrt (1 + tau ./ (kappa^2 * T.TauD)));
%!       v = v + sum (b2 .* (W2 .* g - W1.^2)) * 4e-12;
%!     end
%!   end
%!   assert (T.Q(c), v / (T.MeanRate(c) * 1e-5), 1e-9 * T.Q(c));
%! end

%!error id=velquor:velquor_theory:ex velquor_theory (struct ('Radius', 1))
%!error id=velquor:velquor_theory:ex velquor_theory ()

%!test
%! % The correlation of every pair of channels: without states, the
%! % autocorrelations are G0 g + Offset and the cross is built alike.
%! a = velquor_species ('D', 400, 'Count', 2, 'Brightness', 2e5, 'Efficiency', 0.25);
%! ex = velquor_experiment ('Radius', 1, 'Length', 5, 'Step', 2e-6, 'Duration', 1e-3, ...
%!                          'Profile', prof, 'Species', a, 'Background', [300 700]);
%! T = velquor_theory (ex);
%! tau = [1e-6; 1e-5; 1e-4];
%! g = 1 ./ ((1 + tau / T.TauD) .* sqrt (1 + tau / (9 * T.TauD)));
%! G = T.Correlation (tau);
%! for c = 1:2
%!   assert (G(:, c, c), T.G0(c) * g + T.Offset(c), 1e-12);
%! end
%! W1 = T.IntW / T.Vwalk; W2 = T.IntW2 / T.Vwalk;
%! assert (G(:, 1, 2), 2 * 0.75 * 0.25 * 4e10 * (W2 * g - W1^2) / prod (T.MeanRate), 1e-12);
%! % Two FRET states (2000 /s and 1000 /s, E = 0.2 and 0.8) that diffuse
%! % alike: the brightness is the states' mean, and
%! % G = G_diff (1 + A e^(-3000 tau)) + Offset, A = p1 p2 dQX dQY/(<QX><QY>),
%! % the donor-acceptor cross-correlation anti-correlated by the kinetics.
%! sp = velquor_species ('D', 400, 'Count', 2, 'Brightness', 1e5, 'Efficiency', 0.6);
%! sp.States = velquor_states ('Rates', [0 2000; 1000 0], 'Brightness', 1e5, 'Efficiency', [0.2 0.8], 'D', 400);
%! ex = velquor_experiment ('Radius', 1, 'Length', 5, 'Step', 2e-6, 'Duration', 1e-3, 'Profile', prof, 'Species', sp);
%! T = velquor_theory (ex);
%! p = [1 2] / 3;
%! Q = 1e5 * [0.8 0.2; 0.2 0.8];
%! mQ = p * Q;
%! A = p(1) * p(2) * ((Q(1, :) - Q(2, :))' * (Q(1, :) - Q(2, :))) ./ (mQ' * mQ);
%! W1 = T.IntW / T.Vwalk; W2 = T.IntW2 / T.Vwalk;
%! assert (T.MeanRate, 2 * mQ * W1, 1e-9);
%! assert (T.G0, W2 / (2 * W1^2) * (1 + diag (A)'), 1e-12);
%! assert (T.Offset, [-0.5 -0.5], 1e-12);
%! assert (isnan (T.Q));
%! G = T.Correlation (tau);
%! for x = 1:2
%!   for y = 1:2
%!     assert (G(:, x, y), W2 / (2 * W1^2) * g .* (1 + A(x, y) * exp (-3000 * tau)) - 0.5, 1e-12);
%!   end
%! end
%! assert (all (G(:, 1, 2) < W2 / (2 * W1^2) * g - 0.5));
%! % Rates driven by the excitation have no closed form under a profile.
%! sp.States = velquor_states ('Rates', [0 0; 2e5 0], 'ExcitedRates', [0 5e5; 0 0], 'Brightness', [1e5 0], 'D', 400);
%! ex = velquor_experiment ('Radius', 1, 'Length', 5, 'Step', 2e-6, 'Duration', 1e-3, 'Profile', prof, 'Species', sp);
%! assert (isnan (velquor_theory (ex).MeanRate));
%!test
%! % A uniform profile: W = 1, no number fluctuations.  Without states no
%! % correlation and Poisson counts; with states, even driven by light and
%! % of unequal D, the kinetics alone, K(tau)/M.
%! uni = velquor_profile ('Kind', 'uniform');
%! sp = velquor_species ('D', 100, 'Count', 4, 'Brightness', 1e5);
%! ex = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-6, 'Duration', 1e-3, 'BinSteps', 5, ...
%!                          'Profile', uni, 'Species', sp);
%! T = velquor_theory (ex);
%! assert ([T.MeanRate, T.G0, T.Offset, T.Q, T.TauWall], [4e5, 0.25, -0.25, 0, Inf], 1e-12);
%! assert (T.Correlation ([1e-6; 1e-3]), [0; 0], 1e-15);
%! ke = 5e5;  kT = 2e5;
%! sp = velquor_species ('States', velquor_states ('Rates', [0 0; kT 0], 'ExcitedRates', [0 ke; 0 0], ...
%!                                                 'Brightness', [1e5 0], 'D', [100 10]), 'Count', 4);
%! ex.Species = sp;
%! T = velquor_theory (ex);
%! Tt = ke / (ke + kT);
%! tau = [1e-7; 1e-6; 1e-5];
%! assert (T.MeanRate, 4 * 1e5 * (1 - Tt), 1e-6);
%! assert (T.Correlation (tau), Tt / (1 - Tt) * exp (-(ke + kT) * tau) / 4, 1e-12);
