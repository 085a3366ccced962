function result = fcs_toolbox (duration, png)
  % FCS_TOOLBOX  An FCS experiment with the toolbox: simulate, correlate, fit.
  %
  %   fcs_toolbox                  one molecule for 20 s, figure fcs_toolbox.png
  %   fcs_toolbox (DURATION, PNG)  another length (s); PNG '' for no figure
  %   RESULT = fcs_toolbox (...)   also returns the fit and the theory
  %
  %   One molecule (D = 400 um^2/s) diffuses in a cylinder of 1 um radius
  %   and 4.5 um length around a 3D Gaussian detection profile. The
  %   simulated counts (4-us bins) are correlated with the multiple-tau
  %   correlator up to 30 diffusion times, fitted with the 3D diffusion
  %   model, and compared with velquor_theory: D with the simulated one, G0
  %   with V_walk/Veff. The figure shows G(tau) with its standard errors,
  %   the fit and the theory, and is written as a PNG without a display.
  %   Needs the toolbox (toolbox/) and the MEX files (build/octave/) on the path.
  if (nargin < 1 || isempty (duration))
    duration = 20;
  end
  if (nargin < 2)
    png = 'fcs_toolbox.png';
  end
  prof = velquor_profile ('gaussian3d', 0.25, 0.75);
  sp = velquor_species ('D', 400, 'Count', 1, 'Brightness', 3e5);
  ex = velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', 4e-6, 'Duration', duration, ...
                           'Profile', prof, 'Species', sp);
  th = velquor_theory (ex);

  tic;
  S = velquor_simulate (ex, 'Seed', 1);
  [tau, G, se, Gs] = velquor_correlate (S.Counts, [], 'BinTime', S.BinTime, 'MaxLag', 30 * th.TauD);
  fit = velquor_fit_fcs (tau, G, 'Profile', prof, 'SE', se, 'Segments', Gs);
  seconds = toc;

  printf ('FCS: one molecule for %g s in steps of %g us, %d photons (%.0f counts/s; theory %.0f)\n', ...
          duration, 1e6 * ex.Step, sum (S.Counts), sum (S.Counts) / duration, th.MeanRate);
  printf ('  fitted D  = %.1f +- %.1f um^2/s, simulated %g (%+.1f%%)\n', ...
          fit.D, fit.Dse, sp.D, 100 * (fit.D / sp.D - 1));
  printf ('  fitted G0 = %.2f +- %.2f, theory V_walk/Veff = %.2f (%+.1f%%)\n', ...
          fit.G0, fit.G0se, th.G0, 100 * (fit.G0 / th.G0 - 1));
  printf ('  %.1f s\n', seconds);

  if (~ isempty (png))
    figure_of (tau, G, se, fit, th, prof, png);
    printf ('  figure: %s\n', png);
  end
  result = struct ('tau', tau, 'G', G, 'se', se, 'fit', fit, 'theory', th);
end

function figure_of (tau, G, se, fit, th, prof, png)
  % octave-cli draws with gnuplot; an invisible figure prints straight to
  % the file, without a display.
  warning ('off', 'Octave:gnuplot-graphics');
  f = figure ('visible', 'off', 'position', [0 0 800 500]);
  tt = logspace (log10 (tau(1)), log10 (tau(end)), 200);
  kappa2 = (prof.Z0 / prof.W0)^2;
  theory = th.G0 ./ ((1 + tt / th.TauD) .* sqrt (1 + tt / (kappa2 * th.TauD))) + th.Offset;
  semilogx (tau * 1e3, G, 'o', 'color', [0.2 0.2 0.7]);
  hold on;
  % Error bars drawn as lines: errorbar's log axes vary between toolkits.
  semilogx ([tau, tau]' * 1e3, [G - se, G + se]', '-', 'color', [0.6 0.6 0.85]);
  h1 = semilogx (tt * 1e3, fit.Model (tt), 'r', 'linewidth', 2);
  h2 = semilogx (tt * 1e3, theory, 'k--');
  hold off;
  xlabel ('lag \tau (ms)');
  ylabel ('G(\tau)');
  legend ([h1, h2], sprintf ('fit: D = %.0f \\pm %.0f um^2/s, G_0 = %.1f', fit.D, fit.Dse, fit.G0), ...
          sprintf ('theory: D = %.0f um^2/s, G_0 = %.1f', prof.W0^2 / (4 * th.TauD), th.G0), ...
          'location', 'southwest');
  xlim ([tau(1) / 2, tau(end) * 2] * 1e3);
  title ('autocorrelation of the simulated counts');
  print (f, png, '-dpng', '-r100');
  close (f);
end
