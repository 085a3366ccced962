% -*- texinfo -*-
% @deftypefn  {} {@var{fit} =} velquor_fit_fcs (@var{tau}, @var{G}, 'Experiment', @var{ex})
% @deftypefnx {} {@var{fit} =} velquor_fit_fcs (@var{tau}, @var{G}, 'Profile', @var{prof})
% @deftypefnx {} {@var{fit} =} velquor_fit_fcs (@dots{}, 'Range', [@var{tmin} @var{tmax}], 'SE', @var{se}, 'SegmentG', @var{Gs}, 'Offset', @var{c})
% @deftypefnx {} {@var{fit} =} velquor_fit_fcs (@dots{}, 'Model', @var{name})
% Least-squares fit of free diffusion through a Gaussian detection profile
% to a correlation curve.
%
% The model is
%
% @display
% G(tau) = G0 g(tau) + Offset,
% g = 1 / ((1 + tau/TauD) sqrt (1 + tau/(kappa^2 TauD)))   (gaussian3d)
% g = 1 / (1 + tau/TauD)                                    (gaussian2d)
% @end display
%
% @noindent
% with kappa = Z0/W0 of the profile, and D = W0^2/(4 TauD), N = 1/G0
% (molecules in the effective volume, when there is no background).
% @var{tau} and @var{G} are vectors of equal length, such as the output
% of @code{velquor_correlate}.
%
% The model holds only as long as the molecules diffuse freely.  In the
% closed cylinder of a simulation that is until they feel its walls: from
% then on G relaxes from the offset -1/M towards 0, and a fit over all
% lags finds D several percent (with weights, tens of percent) too high.
% So give the experiment: @qcode{'Experiment'}, @var{ex} (from
% @code{velquor_experiment}, or a simulation's @code{S.Experiment}) gives
% the profile and, by default, fits only the lags up to the time the
% walls are felt, the least @code{TauWall} of @code{velquor_theory} over
% its species.  With @qcode{'Profile'}, @var{prof} (from
% @code{velquor_profile}) instead, the fit knows no walls and takes all
% lags, as for a measured curve of an open solution.
%
% Options:
% @table @code
% @item 'Range'
% [@var{tmin} @var{tmax}], the lags to fit in seconds (tmin <= tau <=
% tmax); it overrides the range of 'Experiment'.
% @item 'SE'
% standard errors of @var{G}: each lag is weighted by 1/se^2, and lags
% whose se is NaN, Inf or zero are left out.  Default: equal weights.
% @item 'SegmentG'
% the same correlation over K independent pieces of the measurement, one
% column each (the fourth output of @code{velquor_correlate}).  Each
% column is fitted as @var{G} is, and the standard errors are the spread
% of those fits, std/sqrt(K), over the pieces that could be fitted (NaN
% when fewer than two could).  Its old name @qcode{'Segments'} still
% works in this release, with the warning
% @code{velquor:velquor_fit_fcs:Segments}.
% @item 'Offset'
% @code{'fit'} (default): fitted as a free parameter; or a fixed value,
% such as the -1/M of M molecules in a closed volume
% (@code{velquor_theory}'s @code{Offset}).
% @item 'Model'
% @code{'diffusion'} (default, the model above), or one for molecules
% that change (@code{velquor_states}, @code{velquor_state_theory}):
% @table @code
% @item 'triplet'
% G0 g(tau) (1 + T/(1-T) exp(-tau/TauT)) + Offset; @var{fit} gains
% @code{T} and @code{TauT}.
% @item 'two-component'
% G0 ((1-F) g(tau; TauD(1)) + F g(tau; TauD(2))) + Offset, TauD(1) <
% TauD(2): @code{TauD} and @code{D} have two values, and @code{F} is the
% slower one's share of the amplitude.
% @item 'kinetic'
% two states interconverting at k = k12 + k21 while diffusing alike (FRET
% FCS): @var{G} has three columns, the donor and acceptor
% autocorrelations and their cross-correlation, fitted together as
% G0(c) g(tau) (1 + A(c) exp(-k tau)) + Offset(c), c = 1, 2, 3, with one
% TauD and one k, the cross amplitude A(3) = +-sqrt(A(1) A(2)) (as the
% theory has it: A = p1 p2 dQX dQY/(<QX><QY>); negative when a FRET change
% moves the channels apart) and G0(3) = sqrt(G0(1) G0(2)) (background
% scales each channel's curves alike).  'SE' then has three columns too, and
% 'Offset' one value or three.  @var{fit} has @code{D}, @code{TauD},
% @code{Rate} (k), @code{TauK} (1/k), and @code{Amplitude}, @code{G0},
% @code{Offset} with three values each.
% @end table
% These models take no 'SegmentG'; their errors come from the covariance
% as below, through the derivatives of each value.
% @end table
%
% @var{fit} has the fields @code{D}, @code{N}, @code{TauD}, @code{G0},
% @code{Offset}, their standard errors @code{Dse}, @code{Nse},
% @code{TauDse}, @code{G0se}, @code{Offsetse} (0 for a fixed offset),
% the reduced chi-square @code{Chi2}, @code{Model}, the fitted curve as a
% function of tau, and @code{Range}, the lags fitted ([tmin tmax]).
% Without 'SegmentG' the errors come from the fit's covariance: with 'SE'
% scaled by @code{Chi2} when that exceeds 1, without it by the residuals'
% variance.  That covariance treats the lags as independent, but the
% errors of neighbouring lags of a correlation are not: in simulations
% such errors come out up to several times too small, so give 'SegmentG'
% wherever the errors matter (with it they agree with the scatter of D
% over repeated simulations within some 20%).  The fit is
% the Levenberg-Marquardt routine @code{leasqr} of the @code{optim}
% package (Debian's @code{octave-optim}), which is loaded when it is not
% yet on the path.  See docs/fitting.md.
%
% @example
% prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
% tau = logspace (-6, -2, 40)';
% G = 0.2 ./ ((1 + tau / 4e-5) .* sqrt (1 + tau / (9 * 4e-5)));
% fit = velquor_fit_fcs (tau, G, 'Profile', prof);
% [fit.D, fit.N]         % 390.6 um^2/s, 5 molecules
% % A simulation, fitted before its walls are felt, with honest errors:
% sp = velquor_species ('D', 400, 'Count', 1, 'Brightness', 3e5);
% ex = velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', 4e-6, ...
%                          'Duration', 5, 'Profile', prof, 'Species', sp);
% S = velquor_simulate (ex, 'Seed', 1);
% [tau, G, se, Gs] = velquor_correlate (S.Counts, [], 'BinTime', S.BinTime);
% fit = velquor_fit_fcs (tau, G, 'Experiment', ex, 'SegmentG', Gs);
% [fit.D, fit.Dse]
% % A dye with a triplet (T = 0.2, TauT = 2 us):
% G = 0.2 * (1 + 0.25 * exp (-tau / 2e-6)) ./ ((1 + tau / 4e-5) .* sqrt (1 + tau / (9 * 4e-5)));
% fit = velquor_fit_fcs (tau, G, 'Profile', prof, 'Model', 'triplet');
% [fit.T, fit.TauT]
% @end example
% @seealso{velquor_correlate, velquor_theory, velquor_plot_correlation, leasqr}
% @end deftypefn

function fit = velquor_fit_fcs (tau, G, varargin)
  me = 'velquor_fit_fcs';
  if (nargin < 2)
    error ('velquor:velquor_fit_fcs:nargin', '%s: expected TAU, G and ''Experiment'' or ''Profile''', me);
  end
  r = parse_options (me, struct ('Profile', [], 'Experiment', [], 'Range', [], 'SE', [], ...
                                 'Offset', 'fit', 'SegmentG', [], 'Segments', [], 'Model', 'diffusion'), varargin);
  require (tau, 'tau', {'numeric'}, {'real', 'vector', 'positive', 'finite'}, me);
  models = {'diffusion', 'triplet', 'two-component', 'kinetic'};
  if (~ (ischar (r.Model) && any (strcmpi (r.Model, models))))
    error ('velquor:velquor_fit_fcs:Model', '%s: ''Model'' must be one of %s', me, strjoin (models, ', '));
  end
  [prof, range] = model_and_range (r, me);
  if (~ (isstruct (prof) && isscalar (prof) && isfield (prof, 'Kind') ...
         && any (strcmp (prof.Kind, {'gaussian3d', 'gaussian2d'}))))
    error ('velquor:velquor_fit_fcs:Profile', ...
           '%s: ''Profile'' must be a gaussian3d or gaussian2d profile from velquor_profile', me);
  end
  if (~ strcmpi (r.Model, 'diffusion'))
    if (~ (isempty (r.SegmentG) && isempty (r.Segments)))
      error ('velquor:velquor_fit_fcs:SegmentG', '%s: ''SegmentG'' is for the model ''diffusion''', me);
    end
    fit = fcs_state_fit (lower (r.Model), tau, G, r.SE, r.Offset, prof, range, me);
    return;
  end
  require (G, 'G', {'numeric'}, {'real', 'vector', 'numel', numel(tau)}, me);
  t = double (tau(:));
  y = double (G(:));
  inside = t >= range(1) & t <= range(2);
  use = isfinite (y) & inside;
  w = ones (size (y));
  weighted = ~ isempty (r.SE);
  if (weighted)
    require (r.SE, 'SE', {'numeric'}, {'real', 'vector', 'numel', numel(tau), 'nonnegative'}, me);
    se = double (r.SE(:));
    use = use & isfinite (se) & se > 0;
    w = 1 ./ se;
  end
  fixed = ~ (ischar (r.Offset) && strcmpi (r.Offset, 'fit'));
  if (fixed)
    require (r.Offset, 'Offset', {'numeric'}, {'real', 'scalar', 'finite'}, me);
  end
  free = 3 - fixed;
  if (nnz (use) <= free)
    if (nnz (inside) <= free && nnz (inside) < numel (t))
      error ('velquor:velquor_fit_fcs:Range', ...
             '%s: %d lags in the range %g to %g s for %d parameters; give a wider ''Range'' (in s)', ...
             me, nnz (inside), range(1), range(2), free);
    end
    error ('velquor:velquor_fit_fcs:G', '%s: %d usable lags for %d parameters', me, nnz (use), free);
  end
  t = t(use);
  y = y(use);
  w = w(use);

  Gs = r.SegmentG;
  if (~ isempty (r.Segments))
    warning ('velquor:velquor_fit_fcs:Segments', ...
             '%s: the curves of the pieces are now ''SegmentG''; ''Segments'' goes in the next release', me);
    if (isempty (Gs))
      Gs = r.Segments;
    end
  end
  if (~ isempty (Gs))
    require (Gs, 'SegmentG', {'numeric'}, {'real', '2d', 'nrows', numel(tau)}, me);
    if (columns (Gs) < 2)
      error ('velquor:velquor_fit_fcs:SegmentG', '%s: ''SegmentG'' needs at least two columns', me);
    end
  end
  fit = fit_curve (prof, t, y, w, weighted, fixed, r.Offset, free, [], me);
  fit.Range = [min(t), max(t)];
  if (~ isempty (Gs))
    % Each piece from the whole curve's parameters; the spread of the
    % pieces' fits is the error of the whole.
    Gs = double (Gs);
    names = {'D', 'N', 'TauD', 'G0', 'Offset'};
    values = NaN (columns (Gs), numel (names));
    for k = 1:columns (Gs)
      yk = Gs(use, k);
      ok = isfinite (yk);
      if (nnz (ok) <= free)
        continue;
      end
      % A piece too noisy to fit counts as missing, not as an error.
      state = warning ('off', 'velquor:velquor_fit_fcs:convergence');
      try
        fk = fit_curve (prof, t(ok), yk(ok), w(ok), weighted, fixed, r.Offset, free, fit, me);
        values(k, :) = cellfun (@(n) fk.(n), names);
      catch
      end
      warning (state);
    end
    good = all (isfinite (values), 2);
    spread = std (values(good, :), 0, 1) / sqrt (nnz (good));
    if (nnz (good) < 2)
      spread(:) = NaN;
    end
    for i = 1:numel (names)
      fit.([names{i} 'se']) = spread(i);
    end
    if (fixed)
      fit.Offsetse = 0;
    end
  end
end

function [prof, range] = model_and_range (r, me)
  % The profile, from 'Profile' or 'Experiment', and the lags to fit:
  % 'Range', else those before the experiment's walls are felt, else all.
  range = [0, Inf];
  prof = r.Profile;
  if (~ isempty (prof))
    prof = check_profile (prof, me);
  end
  ex = r.Experiment;
  if (~ isempty (ex))
    if (~ isempty (prof))
      error ('velquor:velquor_fit_fcs:Profile', ...
             '%s: give ''Experiment'' or ''Profile'', not both (the experiment has its profile)', me);
    end
    if (~ (isstruct (ex) && isscalar (ex) && all (isfield (ex, {'Profile', 'Species', 'Radius'}))))
      error ('velquor:velquor_fit_fcs:Experiment', ...
             '%s: ''Experiment'' must be an experiment from velquor_experiment (or S.Experiment)', me);
    end
    ex = check_experiment (ex, me);
    prof = ex.Profile;
    if (isempty (r.Range) && isstruct (prof) && isfield (prof, 'Kind') && ~ strcmp (prof.Kind, 'custom'))
      T = velquor_theory (ex);
      lit = [ex.Species.Brightness] > 0;
      range(2) = min (T.TauWall(lit | ~ any (lit)));
    end
  end
  if (~ isempty (r.Range))
    require (r.Range, 'Range', {'numeric'}, {'real', 'vector', 'numel', 2, 'nonnegative', 'nondecreasing', 'nonnan'}, me);
    range = reshape (double (r.Range), 1, 2);
  end
end

function fit = fit_curve (prof, t, y, w, weighted, fixed, offset, free, start, me)
  shape = diffusion_shape (prof);
  % TauD is fitted through its logarithm, which keeps it positive and
  % makes the problem as well scaled on every time scale.
  model = @(t, p) p(1) * shape (t, exp (p(2))) + p(3);

  % Start: the offset from the last lags, G0 from the first, TauD where
  % the curve has fallen to half; or the given fit.
  if (fixed)
    c0 = double (offset);
  else
    c0 = mean (y(max (1, end - 2):end));
  end
  g0 = mean (y(1:min (3, end))) - c0;
  half = find (y - c0 < g0 / 2, 1);
  if (isempty (half))
    half = numel (t);
  end
  p0 = [g0; log(t(half)); c0];
  if (~ isempty (start))
    p0 = [start.G0; log(start.TauD); start.Offset];
  end
  dp = [1e-4; 1e-4; 1e-4];
  if (fixed)
    dp(3) = 0;
  end
  [p, covp, chi2] = lsq_fit (t, y, p0, model, w, dp, weighted, me);
  s = sqrt (max (diag (covp), 0));
  tauD = exp (p(2));
  D = prof.W0^2 / (4 * tauD);
  fit = struct ('D', D, 'Dse', D * s(2), 'N', 1 / p(1), 'Nse', s(1) / p(1)^2, ...
                'TauD', tauD, 'TauDse', tauD * s(2), 'G0', p(1), 'G0se', s(1), ...
                'Offset', p(3), 'Offsetse', s(3), 'Chi2', chi2, ...
                'Model', @(tt) model (tt, p));
end

%!shared prof3, prof2, tau, ex
%! prof3 = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
%! prof2 = velquor_profile ('Kind', 'gaussian2d', 'W0', 0.3);
%! tau = 1e-6 * 2 .^ (0:0.25:14)';
%! ex = velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', 4e-6, 'Duration', 1, 'Profile', prof3, ...
%!                          'Species', velquor_species ('D', 400, 'Count', 1, 'Brightness', 3e5));

%!test
%! % Lags past the range do not count: a curve that turns away from the
%! % model after 2e-4 s, as one does when the walls are felt, fitted in
%! % the range before that; 'Experiment' ends the range at the walls'
%! % time (3.5e-4 s here) by itself.
%! g3 = @(t, tauD) 1 ./ ((1 + t / tauD) .* sqrt (1 + t / (9 * tauD)));
%! G = 0.4 * g3 (tau, 3.9e-5) - 0.05 + 0.02 * (tau > 4e-4);
%! fit = velquor_fit_fcs (tau, G, 'Profile', prof3, 'Range', [0 2e-4]);
%! assert ([fit.G0, fit.TauD, fit.Offset], [0.4, 3.9e-5, -0.05], 1e-6 * [1 1e-4 1]);
%! assert (fit.Range, [tau(1), max(tau(tau <= 2e-4))]);
%! fit = velquor_fit_fcs (tau, G, 'Experiment', ex);
%! assert (fit.TauD, 3.9e-5, 1e-10);
%! T = velquor_theory (ex);
%! assert (fit.Range(2), max (tau(tau <= T.TauWall)));
%! fit = velquor_fit_fcs (tau, G, 'Profile', prof3);
%! assert (abs (fit.TauD / 3.9e-5 - 1) > 0.01);       % all lags: wrong
%! % A range beyond the experiment's, as asked.
%! fit = velquor_fit_fcs (tau, G, 'Experiment', ex, 'Range', [2e-6 Inf]);
%! assert (fit.Range, [2e-6, tau(end)]);

%!test
%! % The old name of the pieces' curves warns and still works.
%! G = 0.3 ./ (1 + tau / 1e-4);
%! Gs = G .* [0.9 1 1.1];
%! new = velquor_fit_fcs (tau, G, 'Profile', prof2, 'SegmentG', Gs);
%! lastwarn ('');
%! evalc ('old = velquor_fit_fcs (tau, G, ''Profile'', prof2, ''Segments'', Gs);');
%! [~, id] = lastwarn ();
%! assert (id, 'velquor:velquor_fit_fcs:Segments');
%! assert ([old.D, old.Dse, old.G0se], [new.D, new.Dse, new.G0se]);
%! assert (new.G0se, std (0.3 * [0.9 1 1.1]) / sqrt (3), 1e-9);

%!test
%! % Exact curves give their parameters back, 3D and 2D, with a free or a
%! % fixed offset.
%! g3 = @(t, tauD) 1 ./ ((1 + t / tauD) .* sqrt (1 + t / (9 * tauD)));
%! G = 0.4 * g3 (tau, 5e-5) - 0.05;
%! fit = velquor_fit_fcs (tau, G, 'Profile', prof3);
%! assert ([fit.G0, fit.TauD, fit.Offset, fit.N], [0.4, 5e-5, -0.05, 2.5], 1e-6 * [1 1e-4 1 1]);
%! assert (fit.D, 0.25^2 / 2e-4, 1e-4);
%! assert (fit.Model (tau), G, 1e-8);
%! fit = velquor_fit_fcs (tau, G, 'Profile', prof3, 'Offset', -0.05);
%! assert ([fit.G0, fit.TauD * 1e4, fit.Offset, fit.Offsetse], [0.4, 0.5, -0.05, 0], 1e-6);
%! G = 2 ./ (1 + tau / 3e-4);
%! fit = velquor_fit_fcs (tau, G, 'Profile', prof2);
%! assert ([fit.G0, fit.TauD * 1e4, fit.Offset], [2, 3, 0], 1e-6);

%!test
%! % Noise of a known size, growing with the lag: the weighted fit finds
%! % the parameters within its standard errors, and those errors are the
%! % spread of the estimates over repeats; an unweighted fit of the same
%! % data spreads more.
%! randn ('state', 7);
%! g3 = @(t, tauD) 1 ./ ((1 + t / tauD) .* sqrt (1 + t / (9 * tauD)));
%! truth = 0.5 * g3 (tau, 4e-5);
%! se = 0.002 * sqrt (tau / tau(1)) .^ 0.5;
%! n = 60;
%! [D, Dse, Du] = deal (zeros (n, 1));
%! for i = 1:n
%!   G = truth + se .* randn (size (tau));
%!   fit = velquor_fit_fcs (tau, G, 'Profile', prof3, 'SE', se);
%!   D(i) = fit.D; Dse(i) = fit.Dse;
%!   fit = velquor_fit_fcs (tau, G, 'Profile', prof3);
%!   Du(i) = fit.D;
%! end
%! Dtrue = 0.25^2 / 1.6e-4;
%! assert (abs (mean (D) - Dtrue) < 4 * std (D) / sqrt (n));
%! assert (median (Dse) / std (D), 1, 0.3);
%! assert (std (Du) > 1.2 * std (D));

%!test
%! % Pieces whose amplitude varies as a whole (as the molecules' occupancy
%! % of a piece does): the covariance misses that error, the spread of
%! % the pieces' fits finds it.
%! randn ('state', 8);
%! truth = 0.5 ./ (1 + tau / 1e-4);
%! K = 10;
%! Gs = truth .* (1 + 0.05 * randn (1, K)) + 0.002 * randn (numel (tau), K);
%! G = mean (Gs, 2);
%! se = std (Gs, 0, 2) / sqrt (K);
%! fit = velquor_fit_fcs (tau, G, 'Profile', prof2, 'SE', se);
%! pieces = velquor_fit_fcs (tau, G, 'Profile', prof2, 'SE', se, 'SegmentG', Gs);
%! assert ([pieces.G0, pieces.TauD], [fit.G0, fit.TauD]);
%! want = 0.5 * 0.05 / sqrt (K);
%! assert (pieces.G0se, want, 0.5 * want);
%! assert (fit.G0se < want / 2);
%! assert (pieces.Nse, pieces.G0se / pieces.G0^2, 0.2 * pieces.Nse);
%! % Pieces without data are left out; with fewer than two left, no error.
%! Gs(:, 3:end) = NaN;
%! pieces = velquor_fit_fcs (tau, G, 'Profile', prof2, 'SE', se, 'SegmentG', Gs);
%! assert (isfinite (pieces.G0se));
%! Gs(:, 2) = NaN;
%! pieces = velquor_fit_fcs (tau, G, 'Profile', prof2, 'SE', se, 'SegmentG', Gs);
%! assert (isnan ([pieces.G0se, pieces.Dse]));
%! assert (pieces.G0, fit.G0);

%!test
%! % Lags without an error (NaN se) are left out, and so is a NaN G.
%! G = 0.3 ./ (1 + tau / 1e-4);
%! se = 0.01 * ones (size (tau));
%! se(end - 5:end) = NaN;
%! G(end - 5:end) = 5;
%! G(3) = NaN;
%! fit = velquor_fit_fcs (tau, G, 'Profile', prof2, 'SE', se);
%! assert ([fit.G0, fit.TauD * 1e4], [0.3, 1], 1e-6);

%!error id=velquor:velquor_fit_fcs:Profile velquor_fit_fcs (tau, tau, 'Profile', velquor_profile ('Kind', 'custom', 'Function', @(x, y, z) x))
%!error id=velquor:velquor_fit_fcs:Profile velquor_fit_fcs (tau, tau)
%!error id=velquor:velquor_fit_fcs:G velquor_fit_fcs (tau, tau(1:end-1), 'Profile', prof3)
%!error id=velquor:velquor_fit_fcs:G velquor_fit_fcs (tau(1:3), [1 2 3], 'Profile', prof3)
%!error id=velquor:velquor_fit_fcs:tau velquor_fit_fcs (-tau, tau, 'Profile', prof3)
%!error id=velquor:velquor_fit_fcs:SegmentG velquor_fit_fcs (tau, tau, 'Profile', prof3, 'SegmentG', tau)
%!error id=velquor:velquor_fit_fcs:SegmentG velquor_fit_fcs (tau, tau, 'Profile', prof3, 'SegmentG', ones (3, 2))
%!error id=velquor:velquor_fit_fcs:Range velquor_fit_fcs (tau, tau, 'Profile', prof3, 'Range', [1e-6 1.5e-6])
%!error id=velquor:velquor_fit_fcs:Range velquor_fit_fcs (tau, tau, 'Profile', prof3, 'Range', [1e-3 1e-4])
%!error id=velquor:velquor_fit_fcs:Range velquor_fit_fcs (tau, tau, 'Profile', prof3, 'Range', 1e-3)
%!error id=velquor:velquor_fit_fcs:Experiment velquor_fit_fcs (tau, tau, 'Experiment', prof3)
%!error id=velquor:velquor_fit_fcs:Profile velquor_fit_fcs (tau, tau, 'Experiment', ex, 'Profile', prof3)
%!error id=velquor:velquor_fit_fcs:Offset velquor_fit_fcs (tau, tau, 'Profile', prof3, 'Offset', 'free')

%!test
%! % The models of molecules that change, from exact curves: each gives
%! % its parameters back, with a free or a fixed offset.
%! g3 = @(t, tauD) 1 ./ ((1 + t / tauD) .* sqrt (1 + t / (9 * tauD)));
%! t = 1e-7 * 2 .^ (0:0.25:17)';
%! G = 0.4 * g3 (t, 5e-5) .* (1 + 0.25 / 0.75 * exp (-t / 2e-6)) - 0.02;
%! for offset = {'fit', -0.02}
%!   fit = velquor_fit_fcs (t, G, 'Profile', prof3, 'Model', 'triplet', 'Offset', offset{1});
%!   assert ([fit.G0, fit.TauD, fit.T, fit.TauT, fit.Offset], [0.4, 5e-5, 0.25, 2e-6, -0.02], ...
%!           1e-6 * [1, 5e-5, 1, 2e-6, 1]);
%!   assert (fit.Model (t), G, 1e-8);
%! end
%! G = 0.4 * (0.7 * g3 (t, 2e-5) + 0.3 * g3 (t, 4e-4)) - 0.02;
%! fit = velquor_fit_fcs (t, G, 'Profile', prof3, 'Model', 'two-component');
%! assert ([fit.G0, fit.TauD, fit.F, fit.Offset], [0.4, 2e-5, 4e-4, 0.3, -0.02], 1e-6 * [1, 2e-5, 4e-4, 1, 1]);
%! assert (fit.D, 0.25^2 ./ (4 * [2e-5 4e-4]), 1e-5 * fit.D);
%! % Kinetic: the curves of velquor_state_theory's two FRET states, a
%! % relaxation slower than the diffusion here.
%! st = velquor_states ('Rates', [0 2000; 1000 0], 'Brightness', 1e5, 'Efficiency', [0.2 0.8], 'D', 100);
%! Th = velquor_state_theory (st);
%! A = Th.Amplitude([1 4 3]);
%! G = [0.4 0.3 sqrt(0.12)] .* g3 (t, 5e-5) .* (1 + A .* exp (-3000 * t)) - [0.02 0.01 0.015];
%! fit = velquor_fit_fcs (t, G, 'Profile', prof3, 'Model', 'kinetic');
%! assert ([fit.Rate, fit.TauD, fit.Amplitude, fit.G0, fit.Offset], ...
%!         [3000, 5e-5, A, 0.4 0.3 sqrt(0.12), -0.02 -0.01 -0.015], 1e-6 * [3000, 5e-5, ones(1, 9)]);
%! assert (fit.Amplitude(3) < 0);
%! assert (fit.Model (t), G, 1e-8);
%! fit = velquor_fit_fcs (t, G, 'Profile', prof3, 'Model', 'kinetic', 'Offset', [-0.02 -0.01 -0.015]);
%! assert ([fit.Rate, fit.Offsetse], [3000, 0 0 0], 1e-6 * [3000, 1 1 1]);
%! % The same states in an experiment with background in both channels:
%! % velquor_theory's three curves, fitted, give the rate and amplitudes.
%! sp = velquor_species ('D', 100, 'Count', 3, 'Brightness', 1e5, 'Efficiency', 0.6);
%! sp.States = st;
%! ex = velquor_experiment ('Radius', 1, 'Length', 5, 'Step', 4e-6, 'Duration', 1, 'Profile', prof3, ...
%!                          'Species', sp, 'Background', [2e3 5e3]);
%! G = reshape (velquor_theory (ex).Correlation (t), [], 4)(:, [1 4 3]);
%! fit = velquor_fit_fcs (t, G, 'Profile', prof3, 'Model', 'kinetic');
%! assert ([fit.Rate, fit.D, fit.Amplitude], [3000, 100, A], 1e-6 * [3000, 100, 1 1 1]);

%!test
%! % Noise of a known size: the triplet's and the kinetic fit's parameters
%! % lie within their standard errors of the truth, and the errors are
%! % the spread over repeats.
%! randn ('state', 9);
%! g3 = @(t, tauD) 1 ./ ((1 + t / tauD) .* sqrt (1 + t / (9 * tauD)));
%! t = 1e-7 * 2 .^ (0:0.25:17)';
%! se = 0.002 * (t / t(1)) .^ 0.15;
%! truth = 0.4 * g3 (t, 5e-5) .* (1 + 0.25 / 0.75 * exp (-t / 2e-6));
%! A = [0.5 0.2222 -0.3333];
%! kin = 0.4 * g3 (t, 5e-5) .* (1 + A .* exp (-3000 * t));
%! n = 25;
%! [v, e, rate, rse, amp, ase] = deal (zeros (n, 2), zeros (n, 2), zeros (n, 1), zeros (n, 1), zeros (n, 3), zeros (n, 3));
%! for i = 1:n
%!   fit = velquor_fit_fcs (t, truth + se .* randn (size (t)), 'Profile', prof3, 'Model', 'triplet', 'SE', se);
%!   v(i, :) = [fit.T, fit.TauT];
%!   e(i, :) = [fit.Tse, fit.TauTse];
%!   fit = velquor_fit_fcs (t, kin + se .* randn (size (kin)), 'Profile', prof3, 'Model', 'kinetic', ...
%!                          'SE', repmat (se, 1, 3));
%!   [rate(i), rse(i), amp(i, :), ase(i, :)] = deal (fit.Rate, fit.Ratese, fit.Amplitude, fit.Amplitudese);
%! end
%! assert (abs (mean (v) - [0.25 2e-6]) < 4 * std (v) / sqrt (n));
%! assert (median (e) ./ std (v), [1 1], 0.4);
%! assert (abs (mean (rate) - 3000) < 4 * std (rate) / sqrt (n));
%! assert (median (rse) / std (rate), 1, 0.4);
%! assert (abs (mean (amp) - A) < 4 * std (amp) / sqrt (n));
%! assert (median (ase) ./ std (amp), [1 1 1], 0.4);
%! assert (all (amp(:, 3) < 0));

%!error id=velquor:velquor_fit_fcs:Model velquor_fit_fcs (tau, tau, 'Profile', prof3, 'Model', 'blink')
%!error id=velquor:velquor_fit_fcs:SegmentG velquor_fit_fcs (tau, tau, 'Profile', prof3, 'Model', 'triplet', 'SegmentG', [tau tau])
%!error id=velquor:velquor_fit_fcs:G velquor_fit_fcs (tau, [tau tau], 'Profile', prof3, 'Model', 'kinetic')
%!error id=velquor:velquor_fit_fcs:Offset velquor_fit_fcs (tau, [tau tau tau], 'Profile', prof3, 'Model', 'kinetic', 'Offset', [0 0])
