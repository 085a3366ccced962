function r = velquor_example_smfret (duration, png)
  % VELQUOR_EXAMPLE_SMFRET  smFRET with the toolbox: bursts and their FRET histogram.
  %
  %   velquor_example_smfret             30 s of measurement, figure velquor_example_smfret.png
  %   velquor_example_smfret (T, PNG)    T seconds; the figure into PNG ('' for none)
  %   R = velquor_example_smfret (...)   also returns the bursts and their proximity ratios
  %
  %   Two species of doubly labelled molecules, two molecules each, with
  %   FRET efficiencies 0.2 and 0.65, diffuse (D = 100 um^2/s) through a
  %   3D Gaussian spot; the donor and acceptor channels count their own
  %   background. The burst search (velquor_bursts) finds the molecules'
  %   passages in the photon times, velquor_fret gives each burst's
  %   proximity ratio A/(D+A), and the histogram shows the two species.
  if (nargin < 1 || isempty (duration))
    duration = 30;
  end
  if (nargin < 2)
    png = 'velquor_example_smfret.png';
  end
  E = [0.2 0.65];
  prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);   % um
  low = velquor_species ('D', 100, 'Count', 2, 'Brightness', 3e5, 'Efficiency', E(1));
  high = velquor_species ('D', 100, 'Count', 2, 'Brightness', 3e5, 'Efficiency', E(2));
  ex = velquor_experiment ('Radius', 1, 'Length', 5, 'Step', 1e-5, 'Duration', duration, ...
                           'BinSteps', 100, 'Background', [500 300], ...   % counts/s, donor and acceptor
                           'Profile', prof, 'Species', [low, high]);
  S = velquor_simulate (ex, 'Seed', 1, 'Output', 'timestamps');
  B = velquor_bursts (S, 'M', 10, 'Threshold', 2e4, 'MinPhotons', 30);
  ratio = velquor_fret (B);

  split = mean (E);   % medians: bursts of two molecules at once lie between the peaks
  peaks = [median(ratio(ratio < split)), median(ratio(ratio >= split))];
  fprintf ('smFRET: two species at E = %.2f and %.2f for %g s, %d donor and %d acceptor photons\n', ...
          E, duration, numel (S.Timestamps{1}), numel (S.Timestamps{2}));
  fprintf ('  %d bursts of %.0f photons on average; proximity ratio peaks at %.3f and %.3f\n', ...
          numel (ratio), mean (sum (B.Photons, 2)), peaks);
  if (~ isempty (png))
    if (exist ('velquor_plot_fret'))
      f = velquor_plot_fret (B);
    else
      f = figure ('visible', 'off');   % drawn without a display
      hist (ratio, 0.025:0.05:1);
      xlabel ('proximity ratio A/(D+A)');
      ylabel ('bursts');
    end
    print (f, png, '-dpng');
    close (f);
    fprintf ('  figure: %s\n', png);
  end
  r = struct ('E', E, 'peaks', peaks, 'ratio', ratio, 'B', B, 'S', S);
end
