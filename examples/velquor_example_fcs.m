function r = velquor_example_fcs (duration, png)
  % VELQUOR_EXAMPLE_FCS  FCS with the toolbox: simulate, correlate, fit for D.
  %
  %   velquor_example_fcs             20 s of measurement, figure velquor_example_fcs.png
  %   velquor_example_fcs (T, PNG)    T seconds; the figure into PNG ('' for none)
  %   R = velquor_example_fcs (...)   also returns the correlation and the fit
  %
  %   Five dye molecules (D = 400 um^2/s, 3e5 counts/s at the centre of the
  %   spot) diffuse in a cylinder of radius 1 um and length 5 um around a
  %   3D Gaussian detection profile (w0 = 0.25 um, z0 = 0.75 um). Their
  %   photons are counted in 4-us bins, correlated with the multiple-tau
  %   correlator and fitted with the 3D diffusion model over the lags
  %   before the molecules feel the cylinder's walls, which gives D back.
  if (nargin < 1 || isempty (duration))
    duration = 20;
  end
  if (nargin < 2)
    png = 'velquor_example_fcs.png';
  end
  prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);   % um
  sp = velquor_species ('D', 400, 'Count', 5, 'Brightness', 3e5);          % um^2/s, counts/s
  ex = velquor_experiment ('Radius', 1, 'Length', 5, 'Step', 4e-6, 'Duration', duration, ...
                           'Profile', prof, 'Species', sp);
  th = velquor_theory (ex);
  S = velquor_simulate (ex, 'Seed', 1);
  [tau, G, se, Gs] = velquor_correlate (S.Counts, [], 'BinTime', S.BinTime);
  fit = velquor_fit_fcs (tau, G, 'Experiment', ex, 'SE', se, 'SegmentG', Gs);

  fprintf ('FCS: %d molecules for %g s, %d photons (%.0f counts/s)\n', ...
          sp.Count, duration, sum (S.Counts), sum (S.Counts) / duration);
  fprintf ('  fitted D = %.0f +- %.0f um^2/s (simulated %g)\n', fit.D, fit.Dse, sp.D);
  fprintf ('  fitted N = %.3f +- %.3f molecules in the effective volume (theory %.3f)\n', ...
          fit.N, fit.Nse, th.N);
  if (~ isempty (png))
    if (exist ('velquor_plot_correlation'))
      f = velquor_plot_correlation (tau, G, fit);
    else
      f = figure ('visible', 'off');   % drawn without a display
      semilogx (tau, G, 'o', tau, fit.Model (tau), '-');
      xlabel ('lag \tau (s)');
      ylabel ('G(\tau)');
    end
    print (f, png, '-dpng');
    close (f);
    fprintf ('  figure: %s\n', png);
  end
  r = struct ('tau', tau, 'G', G, 'se', se, 'fit', fit, 'S', S);
end
