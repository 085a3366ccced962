function r = velquor_example_states (duration, png)
  % VELQUOR_EXAMPLE_STATES  Two-state smFRET: bursts, FRET-FCS and the kinetic fit.
  %
  %   velquor_example_states             30 s of measurement, figure velquor_example_states.png
  %   velquor_example_states (T, PNG)    T seconds; the figure into PNG ('' for none)
  %   R = velquor_example_states (...)   also returns the bursts, the correlations and the fit
  %
  %   Three doubly labelled molecules switch between two conformations,
  %   E = 0.25 and 0.75, at 1200 /s and 800 /s (relaxing at 2000 /s, some
  %   half as long as a burst lasts), while they diffuse (D = 100 um^2/s)
  %   through a 3D Gaussian spot. The burst search shows the two states and
  %   the bursts that caught a switch between them; the donor and acceptor
  %   autocorrelations and their cross-correlation (FRET-FCS) carry the
  %   switching as a relaxation on top of the diffusion, anti-correlated
  %   across the channels, and the 'kinetic' model of velquor_fit_fcs
  %   fits the three together for the rate k12 + k21.
  if (nargin < 1 || isempty (duration))
    duration = 30;
  end
  if (nargin < 2)
    png = 'velquor_example_states.png';
  end
  E = [0.25 0.75];
  st = velquor_states ('Rates', [0 1200; 800 0], ...         % 1/s, from state i to j
                       'Brightness', 3e5, 'Efficiency', E, 'D', 100);
  prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);   % um
  ex = velquor_experiment ('Radius', 1.5, 'Length', 6, 'Step', 1e-5, 'Duration', duration, ...
                           'Background', [500 300], ...     % counts/s, donor and acceptor
                           'Profile', prof, 'Species', velquor_species ('States', st, 'Count', 3));
  S = velquor_simulate (ex, 'Seed', 1, 'Output', 'both');

  B = velquor_bursts (S, 'M', 10, 'Threshold', 2e4, 'MinPhotons', 30);
  ratio = velquor_fret (B);
  split = mean (E);
  peaks = [median(ratio(ratio < split)), median(ratio(ratio >= split))];

  % FRET-FCS: the donor's and the acceptor's autocorrelation and their
  % cross-correlation, fitted together up to where the walls are felt.
  n = S.Counts;
  [tau, Gd, sd] = velquor_correlate (n(:, 1), [], 'BinTime', S.BinTime);
  [~, Ga, sa] = velquor_correlate (n(:, 2), [], 'BinTime', S.BinTime);
  [~, Gx, sx] = velquor_correlate (n(:, 1), n(:, 2), 'BinTime', S.BinTime);
  G = [Gd, Ga, Gx];
  fit = velquor_fit_fcs (tau, G, 'Experiment', ex, 'Model', 'kinetic', 'SE', [sd, sa, sx]);
  th = velquor_state_theory (st);

  fprintf ('two-state smFRET: E = %.2f and %.2f, switching at 1200 and 800 /s, for %g s\n', E, duration);
  fprintf ('  %d bursts; proximity ratio peaks at %.3f and %.3f\n', numel (ratio), peaks);
  fprintf ('  kinetic fit: k12 + k21 = %.0f +- %.0f /s (simulated %g), D = %.0f +- %.0f um^2/s\n', ...
           fit.Rate, fit.Ratese, th.Rates, fit.D, fit.Dse);
  fprintf ('  amplitudes (donor, acceptor, cross) %.3f+-%.3f %.3f+-%.3f %.3f+-%.3f (theory %.3f %.3f %.3f)\n', ...
           [fit.Amplitude(:), fit.Amplitudese(:)]', th.Amplitude(1, 1), th.Amplitude(2, 2), ...
           th.Amplitude(1, 2));
  if (~ isempty (png))
    f = figure ('visible', 'off');   % drawn without a display
    subplot (1, 2, 1);
    hist (ratio, 0.025:0.05:1);
    xlabel ('proximity ratio A/(D+A)');
    ylabel ('bursts');
    title ('bursts');
    subplot (1, 2, 2);
    ms = 1e3 * tau;
    fitted = fit.Model (tau);
    used = tau >= fit.Range(1) & tau <= fit.Range(2);
    semilogx (ms, G, 'o', ms(used), fitted(used, :), 'k-');
    legend ('donor', 'acceptor', 'cross', 'kinetic fit');
    xlabel ('lag \tau (ms)');
    ylabel ('G(\tau)');
    title (sprintf ('FRET-FCS: k = %.0f /s', fit.Rate));
    print (f, png, '-dpng');
    close (f);
    fprintf ('  figure: %s\n', png);
  end
  r = struct ('E', E, 'peaks', peaks, 'ratio', ratio, 'B', B, 'tau', tau, 'G', G, 'fit', fit, ...
              'theory', th, 'S', S);
end
