function r = fcs_run (s, steps, seed)
  % FCS_RUN  One molecule's FCS experiment: walk, counts, autocorrelation.
  %
  %   R = fcs_run (S, STEPS, SEED) simulates STEPS steps of one molecule
  %   with the parameters S (fcs_setup) in pieces of S.chunk steps
  %   (chained_walk), turns each piece into photon counts (spot_counts) and
  %   adds them to the autocorrelation before the next piece is drawn, so
  %   memory stays flat however long the experiment. The MEX-functions are
  %   cleared and rand and randn seeded with SEED first: the result depends
  %   on SEED alone.
  %
  %   R.tau, R.G     lag times (ms) and the correlation of the counts
  %   R.bins         number of bins, R.photons the counts in all
  %   R.path         the first S.showSteps positions (3-by-m single)
  %   R.counts       the counts of the same bins
  clear dyewalk poisdraw
  rand ('state', seed);
  randn ('state', seed);
  acc.corr = autocorr_init (s.lags);
  acc.path = zeros (3, 0, 'single');
  acc.counts = zeros (1, 0, 'single');
  fold = @(acc, P) add_piece (acc, P, s);
  acc = chained_walk (s.D, s.R, s.H, steps * s.dt, s.dt, s.chunk, fold, acc);
  [r.G, lags] = autocorr_result (acc.corr);
  r.tau = lags * s.dt;
  r.bins = acc.corr.bins;
  r.photons = acc.corr.total;
  r.path = acc.path;
  r.counts = acc.counts;
end

function acc = add_piece (acc, P, s)
  counts = spot_counts (s, P);
  acc.corr = autocorr_add (acc.corr, counts);
  keep = min (columns (P), s.showSteps - columns (acc.path));
  acc.path = [acc.path, P(:, 1:keep)];
  acc.counts = [acc.counts, counts(1:keep)];
end
