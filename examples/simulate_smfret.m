function r = simulate_smfret (duration)
  % SIMULATE_SMFRET  Bursts of two FRET species, sorted by their efficiency.
  %
  %   simulate_smfret              60 s of measurement (a few seconds to run)
  %   simulate_smfret (DURATION)   another duration, in seconds
  %   R = simulate_smfret (...)    also returns the bursts' efficiencies
  %
  %   One molecule with FRET efficiency 0.25 and one with 0.75 diffuse
  %   (D = 100 um^2/s) through a Gaussian spot, at sub-nanomolar
  %   concentration, so that they cross it one at a time; donor and
  %   acceptor channels have their own background. Bins of 1 ms with at
  %   least 30 photons are bursts; each burst's efficiency is its
  %   background-corrected acceptor share, and the histogram shows the two
  %   species.
  if (nargin < 1)
    duration = 60;
  end
  bg = [1500 800];                                     % donor, acceptor; counts/s
  low = velquor_species ('D', 100, 'Count', 1, 'Brightness', 4e5, 'Efficiency', 0.25);
  high = velquor_species ('D', 100, 'Count', 1, 'Brightness', 4e5, 'Efficiency', 0.75);
  ex = velquor_experiment ('Radius', 1, 'Length', 4, 'Step', 1e-5, 'Duration', duration, ...
                           'BinSteps', 100, 'Background', bg, ...
                           'Profile', velquor_profile ('gaussian3d', 0.3, 0.9), ...
                           'Species', [low, high]);
  S = velquor_simulate (ex, 'Seed', 1);

  n = S.Counts - bg * S.BinTime;                       % background taken off
  burst = sum (S.Counts, 2) >= 30;
  E = n(burst, 2) ./ sum (n(burst, :), 2);
  printf ('smFRET: %g s in bins of %g ms, %d bursts\n', duration, 1e3 * S.BinTime, numel (E));
  printf ('  E histogram (bins of 0.1):\n');
  edges = 0:0.1:1;
  count = histc (min (max (E, 0), 1 - eps), edges);
  for i = 1:numel (edges) - 1
    printf ('  %.1f-%.1f %5d %s\n', edges(i), edges(i + 1), count(i), repmat ('#', 1, round (60 * count(i) / max (count))));
  end
  printf ('  mean E below 0.5: %.3f (species 0.25), above: %.3f (species 0.75)\n', ...
          mean (E(E < 0.5)), mean (E(E >= 0.5)));
  r = struct ('E', E, 'S', S);
end
