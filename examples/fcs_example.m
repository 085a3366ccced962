function result = fcs_example (steps, png)
  % FCS_EXAMPLE  A fluorescence correlation spectroscopy experiment, simulated.
  %
  %   fcs_example                 default size (1e8 steps), figure fcs.png
  %   fcs_example (STEPS)         another size
  %   fcs_example (STEPS, PNG)    figure into the file PNG ('' for none)
  %   RESULT = fcs_example (...)  also returns the numbers printed
  %
  %   One molecule (D = 0.4 um^2/ms) diffuses in a cylinder much larger than
  %   a Gaussian detection spot (fcs_setup). Its expected photon count per
  %   4-us bin follows the spot's profile, poisdraw draws the counts, and
  %   the autocorrelation of the count trace over log-spaced lags is fitted
  %   with the 3D diffusion model (fcs_model). The example prints the fitted
  %   D against the simulated one and the fitted G0 against the value that
  %   one molecule in the cylinder's volume gives (fcs_theory explains it),
  %   and draws the walk, a stretch of the count trace and the correlation.
  if (nargin < 1 || isempty (steps))
    steps = 1e8;
  end
  if (nargin < 2)
    png = 'fcs.png';
  end
  seed = 1;
  s = fcs_setup ();
  th = fcs_theory (s, 1);

  tic;
  r = fcs_run (s, steps, seed);
  [G0, tauD] = fcs_fit (r.tau, r.G, s.kappa, th.offset);
  Dfit = s.w0^2 / (4 * tauD);
  seconds = toc;

  printf ('FCS: one molecule, %d steps of %g us (%.4g s of measurement), %d photons\n', ...
          r.bins, 1e3 * s.dt, r.bins * s.dt / 1e3, r.photons);
  printf ('  cylinder R = %g um, H = %g um; spot w0 = %g um, z0 = %g um (kappa = %g)\n', ...
          s.R, s.H, s.w0, s.z0, s.kappa);
  printf ('  fitted D  = %.4f um^2/ms, simulated %.4f (%+.2f%%)\n', Dfit, s.D, 100 * (Dfit / s.D - 1));
  printf ('  fitted G0 = %.2f, one molecule in the cylinder %.2f (%+.2f%%)\n', G0, th.G0, 100 * (G0 / th.G0 - 1));
  printf ('    V/Veff: V = %.3f um^3 (pi R^2 H = %.3f, plus the walk''s wall layer), Veff = %.4f um^3\n', ...
          th.Vwalk, th.Vcyl, th.Veff);
  printf ('  mean count per bin %.5f, expected %.5f (%+.2f%%)\n', r.photons / r.bins, th.meanCount, ...
          100 * (r.photons / r.bins / th.meanCount - 1));
  printf ('  %.1f s\n', seconds);

  if (! isempty (png))
    fcs_figure (s, th, r, G0, tauD, png);
    printf ('  figure: %s\n', png);
  end
  result = struct ('D', s.D, 'Dfit', Dfit, 'G0', G0, 'G0theory', th.G0, 'tauD', tauD, ...
                   'meanCount', r.photons / r.bins, 'meanCountTheory', th.meanCount, ...
                   'tau', r.tau, 'G', r.G, 'bins', r.bins, 'photons', r.photons);
end
