function r = simulate_fcs (duration)
  % SIMULATE_FCS  An FCS measurement with the toolbox, fitted for D.
  %
  %   simulate_fcs              20 s of measurement (a few seconds to run)
  %   simulate_fcs (DURATION)   another duration, in seconds
  %   R = simulate_fcs (...)    also returns the fit and the correlation
  %
  %   Five dye molecules (D = 400 um^2/s) diffuse in a cylinder around a
  %   Gaussian detection spot; the counts of 4-us bins are correlated over
  %   log-spaced lags and fitted with the 3D diffusion model. A fixed
  %   number N of molecules in a closed volume offsets G by -1/N.
  if (nargin < 1)
    duration = 20;
  end
  w0 = 0.25;  z0 = 0.75;  D = 400;  N = 5;
  ex = velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', 4e-6, 'Duration', duration, ...
                           'Profile', velquor_profile ('gaussian3d', w0, z0), ...
                           'Species', velquor_species ('D', D, 'Count', N, 'Brightness', 3e5));
  S = velquor_simulate (ex, 'Seed', 1);

  tauD = w0^2 / (4 * D);
  lags = unique (round (logspace (0, log10 (30 * tauD / S.BinTime), 40)));
  G = autocorr_result (autocorr_add (autocorr_init (lags), S.Counts));
  tau = lags * S.BinTime;
  [G0, tauFit] = fcs_fit (tau, G, z0 / w0, -1 / N);
  Dfit = w0^2 / (4 * tauFit);
  printf ('FCS: %d molecules, %g s in %d bins of %g us, %d photons\n', ...
          N, duration, rows (S.Counts), 1e6 * S.BinTime, sum (S.Counts));
  printf ('  fitted D = %.1f um^2/s (simulated %g), G0 = %.2f, tauD = %.1f us\n', ...
          Dfit, D, G0, 1e6 * tauFit);
  r = struct ('D', Dfit, 'G0', G0, 'tauD', tauFit, 'tau', tau, 'G', G, 'S', S);
end
