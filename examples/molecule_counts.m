function counts = molecule_counts (s, steps, seed)
  % MOLECULE_COUNTS  One molecule's photon count trace, fixed by its seed.
  %
  %   COUNTS = molecule_counts (S, STEPS, SEED) simulates one molecule for
  %   STEPS steps with the parameters S (fcs_setup), in pieces (chained_walk),
  %   and returns its counts per bin as a sparse STEPS-by-1 column: photons
  %   are rare, so the trace keeps only the bins that have some.
  %
  %   The result depends on SEED alone, whichever process runs it and
  %   whatever that process ran before: dyewalk and poisdraw keep pools of
  %   rand and randn samples between calls, so both are cleared (their pools
  %   released) before rand and randn are seeded. This sets the random state
  %   of the process that runs it.
  clear dyewalk poisdraw
  rand ('state', seed);
  randn ('state', seed);
  add = @(trace, P) [trace; sparse(double (spot_counts (s, P))')];
  counts = chained_walk (s.D, s.R, s.H, steps * s.dt, s.dt, s.chunk, add, sparse (0, 1));
end
