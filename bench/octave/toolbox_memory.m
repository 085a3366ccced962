function toolbox_memory (toolboxdir, mexdir, T, k, outfile)
% toolbox_memory (toolboxdir, mexdir, T, k, outfile)
% Run in a fresh octave-cli: the resident memory that velquor_simulate
% adds at its peak for the benchmark's 10 molecules over T seconds, counts
% in bins of k steps, and the size of its result. Writes a JSON record.
  addpath (mexdir, toolboxdir);
  addpath (fileparts (mfilename ('fullpath')));
  velquor_simulate (fcs_bench_experiment (10, 0.04, 10), 'Seed', 1, 'Progress', false);  % loads everything
  ex = fcs_bench_experiment (10, T, k);
  rec.duration = T;
  rec.steps = ex.Steps;
  rec.bin_steps = k;
  rec.result_bytes = 8 * ex.Steps / ex.BinSteps;
  [rec.peak_bytes, rec.kept_bytes] = added_memory (@() velquor_simulate (ex, 'Seed', 1, 'Progress', false));
  fid = fopen (outfile, 'w');
  fputs (fid, jsonencode (rec));
  fclose (fid);
end
