function result = fcs_molecules (molecules, steps, workers, seed)
  % FCS_MOLECULES  An FCS experiment with several molecules, simulated in parallel.
  %
  %   fcs_molecules                          4 molecules, 2e7 steps, all cores
  %   fcs_molecules (N, STEPS, WORKERS, SEED)
  %   RESULT = fcs_molecules (...)
  %
  %   Simulates N independent molecules, each in its own copy of the
  %   cylinder of fcs_setup, as separate tasks of the parallel package:
  %   molecule k runs molecule_counts with the seed SEED*1000 + k, and the
  %   experiment's count trace is the sum of the molecules' traces, as if
  %   they shared one cylinder without meeting. WORKERS is the number of
  %   local processes (parcellfun) or a set of cluster connections from
  %   pconnect (netcellfun); every molecule's counts depend only on its seed,
  %   so the result is the same however the tasks are spread.
  %
  %   The correlation of the summed counts is fitted as in fcs_example, with
  %   the offset -1/N of N molecules, and G0 is compared with V/(N Veff).
  %   RESULT holds the summed trace (sparse), the seeds, the correlation and
  %   the fit.
  if (nargin < 1 || isempty (molecules))
    molecules = 4;
  end
  if (nargin < 2 || isempty (steps))
    steps = 2e7;
  end
  if (nargin < 3 || isempty (workers))
    workers = nproc ();
  end
  if (nargin < 4 || isempty (seed))
    seed = 1;
  end
  pkg load parallel
  s = fcs_setup ();
  th = fcs_theory (s, molecules);
  seeds = seed * 1000 + (1:molecules);

  tic;
  task = @(k) molecule_counts (s, steps, k);
  if (isnumeric (workers))
    traces = parcellfun (workers, task, num2cell (seeds), 'UniformOutput', false);
  else
    traces = netcellfun (workers, task, num2cell (seeds), 'UniformOutput', false);
  end
  total = traces{1};
  for k = 2:molecules
    total = total + traces{k};
  end

  % Correlate the sum in pieces, so the full trace is never expanded.
  acc = autocorr_init (s.lags);
  for a = 1:s.chunk:steps
    acc = autocorr_add (acc, full (total(a:min (steps, a + s.chunk - 1))));
  end
  [G, lags] = autocorr_result (acc);
  tau = lags * s.dt;
  [G0, tauD] = fcs_fit (tau, G, s.kappa, th.offset);
  Dfit = s.w0^2 / (4 * tauD);

  printf ('FCS: %d molecules in parallel, %d steps of %g us each, %d photons (%s)\n', ...
          molecules, steps, 1e3 * s.dt, full (sum (total)), ...
          strtrim (sprintf ('%d ', cellfun (@(c) full (sum (c)), traces))));
  printf ('  fitted D  = %.4f um^2/ms, simulated %.4f (%+.2f%%)\n', Dfit, s.D, 100 * (Dfit / s.D - 1));
  printf ('  fitted G0 = %.2f, expected V/(N Veff) = %.2f (%+.2f%%)\n', G0, th.G0, 100 * (G0 / th.G0 - 1));
  printf ('  %.1f s\n', toc);
  result = struct ('seeds', seeds, 'counts', total, 'tau', tau, 'G', G, ...
                   'Dfit', Dfit, 'D', s.D, 'G0', G0, 'G0theory', th.G0);
end
