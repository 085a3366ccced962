function host_randn_bench (outfile)
% host_randn_bench (outfile)
% The host's single normals for the simulator benchmark's work, for
% reference beside the NumPy pipelines: randn (3, N, 'single') for each of
% 10 molecules of N = 10^6 steps, 7 runs after a warm-up. Prints the
% median in ns per molecule-step and writes it to outfile (JSON).
  M = 10;  N = 1e6;  reps = 7;
  randn (3, N, 'single');
  t = zeros (1, reps);
  for r = 1:reps
    tic;
    for m = 1:M
      x = randn (3, N, 'single');
    end
    t(r) = toc;
  end
  ns = median (t) / (M * N) * 1e9;
  printf ('host randn(3,N,''single''): %.1f ns per molecule-step (%s, median of %d runs of %d x %d)\n', ...
          ns, version (), reps, M, N);
  fid = fopen (outfile, 'w');
  fputs (fid, jsonencode (struct ('ns_per_molecule_step', ns, 'octave', version (), ...
                                  'molecules', M, 'steps', N, 'repetitions', t)));
  fclose (fid);
end
