function r = velquor_example_pie (duration, png, file)
  % VELQUOR_EXAMPLE_PIE  PIE (ns-ALEX) with the toolbox: E-S histogram, lifetimes, a Photon-HDF5 file.
  %
  %   velquor_example_pie                 20 s of measurement, figures velquor_example_pie.png
  %                                       (E-S) and velquor_example_pie_lifetime.png, the file
  %                                       velquor_example_pie.hdf5
  %   velquor_example_pie (T, PNG, FILE)  T seconds; the E-S figure into PNG (the lifetime
  %                                       figure beside it), the photons into FILE ('' for none)
  %   R = velquor_example_pie (...)       also returns the photons, bursts, fit and lifetimes
  %
  %   Doubly labelled molecules (E = 0.4), donor-only and acceptor-only ones
  %   diffuse through a 3D Gaussian spot under pulsed interleaved
  %   excitation: a donor laser and an acceptor laser pulse at 40 MHz, the
  %   acceptor's 12.5 ns after the donor's, with a Gaussian IRF. The donor
  %   decays with tau_D (1 - E), the acceptor with tau_A. The detectors
  %   have unequal efficiencies, leakage, dead time, afterpulsing and dark
  %   counts. velquor_alex sorts the photons by their nanotimes into the
  %   four streams and gives each burst's corrected E and S (the three
  %   populations at S = 0.5, 1 and 0); velquor_fit_lifetime fits the
  %   donor's decay of the doubly labelled bursts, which gives E again as
  %   1 - tau_DA/tau_D; velquor_burst_lifetime gives each burst's lifetime.
  if (nargin < 1 || isempty (duration))
    duration = 20;
  end
  if (nargin < 2)
    png = 'velquor_example_pie.png';
  end
  if (nargin < 3)
    file = 'velquor_example_pie.hdf5';
  end
  E = 0.4;  tauD = 4e-9;  tauA = 3e-9;                  % s
  alpha = 0.06;  delta = 0.05;  eta = [0.55 0.65];     % leakage, direct excitation, efficiencies
  gamma = eta(2) / eta(1) + alpha;                     % the leaked donor photons are the donor channel's loss
  exc = velquor_excitation ('Kind', 'pulsed', 'RepetitionRate', 40e6, 'IRF', 150e-12, ...
                            'IRFOffset', 1.5e-9, 'Alternation', 'PIE', 'DirectExcitation', delta, ...
                            'TcspcUnit', 16e-12, 'Wavelengths', [532e-9 635e-9]);
  det = velquor_detectors ('Efficiency', eta, 'Leakage', alpha, 'DeadTime', 22e-9, ...
                           'Afterpulsing', 0.005, 'DarkCounts', [250 150], 'Jitter', 40e-12);
  dyes = {'D', 60, 'DonorLifetime', tauD, 'AcceptorLifetime', tauA};
  both = velquor_species (dyes{:}, 'Count', 2, 'Brightness', 3e5, 'Efficiency', E, ...
                          'AcceptorBrightness', 3e5);
  donor = velquor_species (dyes{:}, 'Count', 1, 'Brightness', 3e5, 'Efficiency', 0);
  acceptor = velquor_species (dyes{:}, 'Count', 1, 'Brightness', 0, 'AcceptorBrightness', 3e5);
  prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);   % um
  ex = velquor_experiment ('Radius', 1, 'Length', 5, 'Step', 1e-5, 'Duration', duration, ...
                           'Background', [300 200], 'Profile', prof, ...
                           'Species', [both, donor, acceptor], 'Excitation', exc, 'Detectors', det);
  S = velquor_simulate (ex, 'Seed', 1, 'Output', 'timestamps');
  B = velquor_alex (S, 'Alpha', alpha, 'Delta', delta, 'Gamma', gamma, 'MinPhotons', 40);

  % The donor's decay in the doubly labelled bursts: their donor-channel
  % photons within the donor laser's window.
  t = S.Timestamps{1};
  n = S.Nanotimes{1};
  inside = false (size (t));
  for k = find (B.Double)'
    inside(t >= B.Start(k) & t <= B.Stop(k)) = true;
  end
  bins = round (n(inside & n < exc.Delay) / S.TcspcUnit);
  counts = accumarray (bins + 1, 1, [S.TcspcBins, 1]);
  fit = velquor_fit_lifetime (counts, S.TcspcUnit, 'IRF', exc, 'Range', [0 exc.Delay]);
  L = velquor_burst_lifetime (S, B, 'IRF', exc, 'TauD', tauD);

  fprintf ('PIE: %g s, %d donor-channel and %d acceptor-channel photons, %d bursts\n', ...
           duration, numel (S.Timestamps{1}), numel (S.Timestamps{2}), numel (B.S));
  fprintf ('  doubly labelled %d (median E %.3f, S %.3f), donor-only %d, acceptor-only %d\n', ...
           sum (B.Double), median (B.E(B.Double)), median (B.S(B.Double)), sum (B.DonorOnly), ...
           sum (B.AcceptorOnly));
  fprintf ('  donor lifetime in them %.3f +- %.3f ns (tau_D (1 - E) = %.3f ns): E = %.3f\n', ...
           fit.Tau * 1e9, fit.TauSE * 1e9, tauD * (1 - E) * 1e9, 1 - fit.Tau / tauD);
  if (~ isempty (png))
    h = velquor_plot_alex (B);
    print (h, png, '-dpng');
    close (h);
    [folder, base, ext] = fileparts (png);
    lifetime = fullfile (folder, [base '_lifetime' ext]);
    h = velquor_plot_alex (B, 'Lifetime', L);
    print (h, lifetime, '-dpng');
    close (h);
    fprintf ('  figures: %s, %s\n', png, lifetime);
  end
  if (~ isempty (file))
    velquor_write_photon_hdf5 (file, S, 'Description', ...
                               'Velquor PIE example: doubly labelled (E = 0.4), donor-only and acceptor-only molecules');
    fprintf ('  photons: %s (smFRET-nsALEX)\n', file);
  end
  r = struct ('E', E, 'TauD', tauD, 'S', S, 'B', B, 'fit', fit, 'L', L, 'gamma', gamma);
end
