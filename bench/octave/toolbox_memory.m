function toolbox_memory (toolboxdir, mexdir, T, k, outfile, background, varargin)
% toolbox_memory (toolboxdir, mexdir, T, k, outfile)
% toolbox_memory (..., background, name, value, ...)
% Run in a fresh octave-cli: the resident memory that velquor_simulate
% adds at its peak for the benchmark's 10 molecules over T seconds, counts
% in bins of k steps, and the size of its result. Writes a JSON record.
% background (counts/s, default 0) is the experiment's; the options after
% it go to velquor_simulate (e.g. 'Engine', 'host').
  if (nargin < 6)
    background = 0;
  end
  addpath (mexdir, toolboxdir);
  addpath (fileparts (mfilename ('fullpath')));
  warm = fcs_bench_experiment (10, 0.04, 10);
  warm.Background = background;
  velquor_simulate (warm, 'Seed', 1, 'Progress', false, varargin{:});  % loads everything
  ex = fcs_bench_experiment (10, T, k);
  ex.Background = background;
  rec.duration = T;
  rec.steps = ex.Steps;
  rec.bin_steps = k;
  rec.background = background;
  rec.options = strjoin (cellfun (@num2str, varargin, 'UniformOutput', false), ' ');
  rec.result_bytes = 8 * ex.Steps / ex.BinSteps;
  [rec.peak_bytes, rec.kept_bytes] = added_memory (@() velquor_simulate (ex, 'Seed', 1, 'Progress', false, varargin{:}));
  fid = fopen (outfile, 'w');
  fputs (fid, jsonencode (rec));
  fclose (fid);
end
