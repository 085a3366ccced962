function r = fret_shot_noise (duration, seed)
  % FRET_SHOT_NOISE  Bursts of one simulated species at E against the
  % shot-noise law: their proximity ratios have the mean E and the
  % variance E(1-E)<1/n> about it (n the photons of a burst).
  %
  %   r = fret_shot_noise (duration, seed)
  %
  % Ten molecules at E = 0.65, no background, so that every photon goes to
  % the acceptor with the probability E, whatever else happens; the burst
  % search sees all photons together, which keeps it blind to the channels.
  % r holds the figures and their statistical errors: E, bursts, meanE and
  % its error seMean, var (the mean squared deviation from E), its theory
  % varTheory and its error seVar (from the squared deviations' spread),
  % and varWrong, the variance E(1-E)/<n> of a wrong law.
  E = 0.65;
  prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.3, 'Z0', 0.9);
  sp = velquor_species ('D', 30, 'Count', 10, 'Brightness', 2e5, 'Efficiency', E);
  ex = velquor_experiment ('Radius', 1.5, 'Length', 4, 'Step', 1e-5, 'Duration', duration, ...
                           'Profile', prof, 'Species', sp);
  S = velquor_simulate (ex, 'Seed', seed, 'Output', 'timestamps', 'Progress', false);
  E = velquor_theory (ex).E;   % the species' efficiency, as the theory gives it
  B = velquor_bursts (S, 'M', 10, 'Threshold', 2e4, 'MinPhotons', 30);
  ratio = velquor_fret (B);
  n = sum (B.Photons, 2);
  K = numel (ratio);
  d2 = (ratio - E) .^ 2;
  r = struct ('E', E, 'bursts', K, 'meanE', mean (ratio), ...
              'seMean', sqrt (E * (1 - E) * mean (1 ./ n) / K), ...
              'var', mean (d2), 'varTheory', E * (1 - E) * mean (1 ./ n), ...
              'seVar', std (d2) / sqrt (K), 'varWrong', E * (1 - E) / mean (n));
end
