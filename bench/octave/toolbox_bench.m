function toolbox_bench (toolboxdir, mexdir, numpyjsons, memjsons, outfile)
% toolbox_bench (toolboxdir, mexdir, numpyjsons, memjsons, outfile)
% Times velquor_simulate on 10 molecules x 10^6 steps (an FCS experiment
% in one process, fcs_bench_experiment) against the bare dyewalk calls of
% the same walks and against the same work in NumPy (bench/python/
% numpy_sim.py, its records in the cell numpyjsons: two runs, one just
% before this one, whose repetitions are pooled), and adds the records of
% toolbox_memory (a cell of files, one per duration). Prints one table,
% also written to outfile. Times are medians of repetitions, the calls
% alternating.
  addpath (mexdir, toolboxdir);
  addpath (fileparts (mfilename ('fullpath')));
  M = 10;  N = 1e6;  dt = 4e-6;  D = 400;  R = 1;  H = 4.5;
  ex = fcs_bench_experiment (M, N * dt, 1);
  sim = @(varargin) velquor_simulate (ex, 'Seed', 1, 'Progress', false, varargin{:});
  walks = @() bare_walks (M, D, R, H, N * dt, dt);
  % velquor_simulate's default normals: double randn rounded to single, by
  % the toolbox's own randn put ahead of the host's for the duration.
  shim = fullfile (toolboxdir, 'private', 'normals');
  shimmed = @() with_path (shim, walks);

  fs = {walks, shimmed, @() sim (), @() sim ('Output', 'timestamps'), @() sim ('Poisson', 'poisdraw'), ...
        @() sim ('Normals', 'host')};
  m = alternating_medians (fs, 7);
  numpy = cellfun (@(f) jsondecode (fileread (f)), numpyjsons);
  numpy(1).seconds = median (vertcat (numpy.repetitions));
  time = @(t) sprintf ('%.3g s (%.1f 10^6 molecule-steps/s)', t, M * N / t / 1e6);
  ratio = @(x) sprintf ('%.3g', x);
  tab = {
    'bare dyewalk calls, host normals', time(m(1)), '', '';
    'bare dyewalk calls, double normals', time(m(2)), '', '';
    'velquor_simulate, counts (the defaults)', time(m(3)), '', '';
    'velquor_simulate, timestamps', time(m(4)), '', '';
    sprintf('NumPy %s, the same work', numpy(1).numpy), time(numpy(1).seconds), '', '';
    'velquor_simulate counts / bare dyewalk, same (double) normals', ratio(m(3) / m(2)), '<= 2', m(3) / m(2) <= 2;
    'velquor_simulate timestamps / bare dyewalk, same normals', ratio(m(4) / m(2)), '<= 3', m(4) / m(2) <= 3;
    'velquor_simulate counts / bare dyewalk, host normals', ratio(m(3) / m(1)), '', '';
    'velquor_simulate ''Poisson'',''poisdraw'' / bare dyewalk, same normals', ratio(m(5) / m(2)), '', '';
    'NumPy / velquor_simulate counts (speed-up)', ratio(numpy(1).seconds / m(3)), '>= 2', numpy(1).seconds / m(3) >= 2;
    'NumPy / velquor_simulate ''Normals'',''host'' (speed-up)', ratio(numpy(1).seconds / m(6)), '', ''};

  % Memory: what a call adds at its peak, each in a fresh process; with
  % long bins the result is small and what remains is the working memory.
  for i = 1:numel (memjsons)
    r = jsondecode (fileread (memjsons{i}));
    tab(end+1, :) = {sprintf('peak memory added, %g s (10 x %g steps), bins of %d steps', ...
                             r.duration, r.steps, r.bin_steps), ...
                     sprintf('%.1f MB (result %.2f MB)', r.peak_bytes / 1e6, r.result_bytes / 1e6), '', ''};
  end

  text = sprintf ('| measurement | value | target | met |\n|---|---|---|---|\n');
  for i = 1:size (tab, 1)
    met = tab{i, 4};
    if (islogical (met))
      met = {'no', 'yes'}{met + 1};
    end
    text = [text sprintf('| %s | %s | %s | %s |\n', tab{i, 1:3}, met)];
  end
  printf ('%s', text);
  fid = fopen (outfile, 'w');
  fputs (fid, text);
  fclose (fid);
end

function P = bare_walks (M, D, R, H, T, dt)
  % Each molecule's walk as velquor_simulate makes it: calls of 2^17
  % steps, each continued from the last position of the one before.
  N = round (T / dt);
  piece = 2^17;
  for m = 1:M
    P = dyewalk (D, R, H, min (piece, N) * dt, dt);
    for done = piece:piece:N - 1
      P = dyewalk (D, R, H, min (piece, N - done) * dt, dt, P(:, end));
    end
  end
end

function X = with_path (folder, f)
  state = warning ('off', 'Octave:shadowed-function');
  addpath (folder);
  warning (state);
  unwind_protect
    X = f ();
  unwind_protect_cleanup
    rmpath (folder);
  end_unwind_protect
end
