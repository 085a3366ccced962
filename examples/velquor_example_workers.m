function r = velquor_example_workers (workers, png)
  % VELQUOR_EXAMPLE_WORKERS  Many molecules on several processes, the same photons as on one.
  %
  %   velquor_example_workers             up to 4 processes, figure velquor_example_workers.png
  %   velquor_example_workers (N, PNG)    N processes; the figure into PNG ('' for none)
  %   R = velquor_example_workers (...)   also returns the simulation and its bursts
  %
  %   Forty molecules (D = 50 um^2/s) diffuse for 10 s through a 3D
  %   Gaussian spot. velquor_simulate shares the molecules out among N
  %   local processes (the parallel package's parcellfun) and gives the
  %   same photons as one process: each molecule walks from its own stream
  %   of the seed. The figure is the count trace with the bursts marked.
  if (nargin < 1 || isempty (workers))
    workers = min (4, nproc ());
  end
  if (nargin < 2)
    png = 'velquor_example_workers.png';
  end
  prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);   % um
  sp = velquor_species ('D', 50, 'Count', 40, 'Brightness', 2e5);          % um^2/s, counts/s
  ex = velquor_experiment ('Radius', 3, 'Length', 8, 'Step', 1e-5, 'Duration', 10, ...
                           'BinSteps', 100, 'Profile', prof, 'Species', sp);
  tic;
  one = velquor_simulate (ex, 'Seed', 7, 'Output', 'both');
  t1 = toc;
  tic;
  S = velquor_simulate (ex, 'Seed', 7, 'Output', 'both', 'Workers', workers);
  tn = toc;
  same = isequal (S.Counts, one.Counts) && isequal (S.Timestamps, one.Timestamps);
  B = velquor_bursts (S);

  fprintf ('%d molecules for %g s: %.1f s on one process, %.1f s on %d\n', ...
          sp.Count, ex.Duration, t1, tn, workers);
  fprintf ('  %d photons, the same on both: %s; %d bursts\n', ...
          sum (S.Counts), yes_no (same), numel (B.Start));
  if (~ isempty (png))
    if (exist ('velquor_plot_trace'))
      f = velquor_plot_trace (S, B);
    else
      f = figure ('visible', 'off');   % drawn without a display
      t = (1:size (S.Counts, 1)) * S.BinTime;
      plot (t, S.Counts, '-', [B.Start, B.Stop]', zeros (2, numel (B.Start)), 'r-', 'linewidth', 4);
      xlabel ('time (s)');
      ylabel (sprintf ('photons per %g ms', 1e3 * S.BinTime));
    end
    print (f, png, '-dpng');
    close (f);
    fprintf ('  figure: %s\n', png);
  end
  r = struct ('S', S, 'B', B, 'same', same, 'seconds', [t1 tn]);
end

function t = yes_no (condition)
  t = 'NO';
  if (condition)
    t = 'yes';
  end
end
