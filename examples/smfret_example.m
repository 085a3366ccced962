function result = smfret_example (duration, png)
  % SMFRET_EXAMPLE  A single-molecule FRET experiment with two species, simulated.
  %
  %   smfret_example                    60 s of measurement, figure smfret.png
  %   smfret_example (DURATION)         another duration in seconds
  %   smfret_example (DURATION, PNG)    figure into the file PNG ('' for none)
  %   RESULT = smfret_example (...)     also returns the numbers printed
  %
  %   Two species of doubly labelled molecules, 2 of each, at the FRET
  %   efficiencies 0.2 and 0.65, diffuse through a confocal spot; the
  %   donor and acceptor channels also count a little background. The burst
  %   search (velquor_bursts: 10-photon windows above 20 000 counts/s, at
  %   least 30 photons) finds the molecules' passages, velquor_fret gives
  %   each burst's proximity ratio, and the histogram shows the two species
  %   as two peaks at their efficiencies, broadened by shot noise. The
  %   figure has a stretch of the two channels' count traces and the
  %   histogram. Needs the toolbox and the MEX files on the path.
  if (nargin < 1 || isempty (duration))
    duration = 60;
  end
  if (nargin < 2)
    png = 'smfret.png';
  end
  E = [0.2 0.65];
  prof = velquor_profile ('gaussian3d', 0.3, 0.9);
  low = velquor_species ('D', 30, 'Count', 2, 'Brightness', 2e5, 'Efficiency', E(1));
  high = velquor_species ('D', 30, 'Count', 2, 'Brightness', 2e5, 'Efficiency', E(2));
  ex = velquor_experiment ('Radius', 1.5, 'Length', 4, 'Step', 1e-5, 'Duration', duration, ...
                           'BinSteps', 10, 'Profile', prof, 'Species', [low, high], ...
                           'Background', [200 200]);
  tic;
  S = velquor_simulate (ex, 'Seed', 1, 'Output', 'both');
  B = velquor_bursts (S, 'M', 10, 'Threshold', 2e4, 'MinPhotons', 30);
  [ratio, edges, h] = velquor_fret (B, 'Edges', linspace (0, 1, 41));
  seconds = toc;

  % The two peaks, split halfway between them; medians, as bursts of two
  % molecules at once fill the space between the peaks.
  split = mean (E);
  peak = [median(ratio(ratio < split)), median(ratio(ratio >= split))];
  printf ('smFRET: two species of 2 molecules at E = %.2f and %.2f, %g s of measurement\n', E, duration);
  printf ('  %d donor and %d acceptor photons, %d bursts of %.0f photons on average\n', ...
          numel (S.Timestamps{1}), numel (S.Timestamps{2}), numel (ratio), mean (sum (B.Photons, 2)));
  printf ('  peaks of the proximity ratio at %.3f and %.3f (background included, uncorrected)\n', peak);
  printf ('  %.1f s\n', seconds);

  if (! isempty (png))
    smfret_figure (S, B, E, edges, h, png);
    printf ('  figure: %s\n', png);
  end
  if (nargout > 0)   % typed at the prompt, the example prints its numbers only
    result = struct ('E', E, 'peaks', peak, 'ratio', ratio, 'edges', edges, 'h', h, ...
                     'bursts', numel (ratio), 'photons', cellfun (@numel, S.Timestamps));
  end
end

function smfret_figure (S, B, E, edges, h, png)
  % Octave's plotting without a display: an invisible figure printed
  % straight to the file.
  warning ('off', 'Octave:gnuplot-graphics');
  f = figure ('visible', 'off', 'position', [0 0 1100 420]);
  % 0.2 s of the two channels in 0.5-ms bins, the acceptor drawn downwards.
  subplot (1, 2, 1);
  per = round (5e-4 / S.BinTime);
  bins = min (rows (S.Counts), per * round (0.2 / (per * S.BinTime)));
  bins = per * floor (bins / per);
  donor = sum (reshape (S.Counts(1:bins, 1), per, []), 1);
  acceptor = sum (reshape (S.Counts(1:bins, 2), per, []), 1);
  t = (0:numel (donor) - 1) * per * S.BinTime * 1e3;
  plot (t, donor, 'color', [0.1 0.6 0.2], t, -acceptor, 'color', [0.8 0.15 0.1]);
  xlabel ('time (ms)');
  ylabel ('photons per 0.5 ms (donor up, acceptor down)');
  title ('count traces');
  subplot (1, 2, 2);
  stairs ([edges, edges(end)], [h, h(end), 0], 'color', [0.2 0.3 0.7], 'linewidth', 1.5);
  hold on;
  top = max ([h, 1]);
  for e = E
    plot ([e e], [0 1.1 * top], '--', 'color', [0.8 0.15 0.1], 'linewidth', 1.5);
  end
  hold off;
  ylim ([0 1.15 * top]);
  xlim ([0 1]);
  xlabel ('proximity ratio  A/(D+A)');
  ylabel ('bursts');
  title (sprintf ('%d bursts; dashed: the species'' efficiencies', numel (B.Start)));
  print (f, png, '-dpng');
  close (f);
end
