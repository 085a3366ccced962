function table = engine_bench (mexdir, out, numpy, cppjson)
  % The native engine side by side with the host engine and its own floor:
  % the work of the issue, 10 molecules x 10^6 steps of 4 us, counts per
  % step, 3D Gaussian (0.25, 0.75 um), D = 400 um^2/s, 3e5 counts/s, in a
  % cylinder of R = 1, H = 4.5 um.  Rows: the engine on 1 thread; the
  % host engine (10^5 steps, the same work per step); the floor, the
  % engine's own normals alone (3 a molecule-step) as the walk draws them,
  % from CPPJSON (optional: velquor_bench's JSON of the same run of
  % scripts/bench.sh, BM_EngineNormals, beside BM_EngineMolecule, the core's
  % own walk of one molecule), and the same normals through photonsim
  % (seed, n), whose host arrays (made, zeroed, first touched) cost more
  % than the drawing;
  % then the speed-up on n = 2, 4, 8 and all cores (those the process may
  % run on), on 4 molecules a core for 16 s (long enough that the
  % toolbox's fixed cost of a call stays small) against 1 thread on the
  % same work.  Medians of 3.
  % Writes a markdown table to OUT; NUMPY (optional) is numpy_bench.py's
  % JSON, whose tuned pipeline is set beside the engine.
  addpath (mexdir);
  toolbox = fullfile (fileparts (fileparts (fileparts (mfilename ('fullpath')))), 'toolbox');
  addpath (toolbox);
  warning ('off', 'velquor:velquor_experiment:nearWalls');
  prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
  ex = @(M, T) velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', 4e-6, 'Duration', T, ...
                                   'Profile', prof, 'Species', ...
                                   velquor_species ('D', 400, 'Count', M, 'Brightness', 3e5));
  time = @(f) median (arrayfun (@(i) timed (f), 1:3));
  big = ex (10, 4);
  steps = 10 * big.Steps;
  S = velquor_simulate (big, 'Seed', 1, 'Threads', 1, 'Progress', false);
  photons = sum (S.Counts(:));
  one = time (@() velquor_simulate (big, 'Seed', 1, 'Threads', 1, 'Progress', false));
  small = ex (10, 0.4);
  host = time (@() velquor_simulate (small, 'Seed', 1, 'Engine', 'host', 'Progress', false)) * 10;
  floor_ = time (@() draw_normals (3 * steps));
  ns = @(t, n) 1e9 * t / n;
  table = {'native, 1 thread', ns(one, steps), steps / one, photons / one, ''};
  table(end+1, :) = {'host engine', ns(host, steps), steps / host, photons / host, ...
                    sprintf('native %.1fx faster', host / one)};
  if (nargin > 3 && exist (cppjson, 'file'))
    med = cpp_medians (cppjson);
    normals = med.BM_EngineNormals.real_time / med.BM_EngineNormals.steps;
    core = med.BM_EngineMolecule.real_time / med.BM_EngineMolecule.steps;
    table(end+1, :) = {'floor: the engine''s normals (C++, in cache)', normals, 1e9 / normals, NaN, ...
                      sprintf('native at %.2fx the floor', ns(one, steps) / normals)};
    table(end+1, :) = {'the engine''s core, one molecule (C++)', core, 1e9 / core, NaN, ...
                      sprintf('%.2fx the floor', core / normals)};
  end
  table(end+1, :) = {'the normals through photonsim (seed, n)', ns(floor_, steps), steps / floor_, NaN, ...
                    sprintf('native at %.2fx these', one / floor_)};
  if (nargin > 2 && exist (numpy, 'file'))
    np = jsondecode (fileread (numpy));
    for p = reshape (np.pipelines, 1, [])
      table(end+1, :) = {sprintf('NumPy, %s', p.name), p.ns_per_molecule_step, ...
                        p.molecule_steps_per_second, p.photons_per_second, ...
                        sprintf('native %.1fx faster', p.ns_per_molecule_step / ns(one, steps))};
    end
  end
  cores = nproc ();
  wide = ex (4 * cores, 16);
  wsteps = 4 * cores * wide.Steps;
  base = time (@() velquor_simulate (wide, 'Seed', 2, 'Threads', 1, 'Progress', false));
  for n = unique ([2 4 8 cores])
    if (n > cores)
      continue;
    end
    t = time (@() velquor_simulate (wide, 'Seed', 2, 'Threads', n, 'Progress', false));
    table(end+1, :) = {sprintf('native, %d threads (%d molecules)', n, 4 * cores), ns(t, wsteps), ...
                      wsteps / t, NaN, sprintf('speed-up %.2f = %.2f n', base / t, base / t / n)};
  end
  fid = fopen (out, 'w');
  fprintf (fid, '| case | ns per molecule-step | molecule-steps/s | photons/s | |\n|---|---|---|---|---|\n');
  for i = 1:rows (table)
    fprintf (fid, '| %s | %.2f | %.3g | %.3g | %s |\n', table{i, :});
  end
  fclose (fid);
  type (out);
end

function t = timed (f)
  t0 = tic ();
  f ();
  t = toc (t0);
end

function med = cpp_medians (file)
  j = jsondecode (fileread (file));
  b = j.benchmarks;
  if (! iscell (b))
    b = num2cell (b);
  end
  med = struct ();
  for i = 1:numel (b)
    if (isfield (b{i}, 'aggregate_name') && strcmp (b{i}.aggregate_name, 'median'))
      med.(b{i}.run_name) = b{i};
    end
  end
end

function draw_normals (n)
  % The engine's normals through photonsim, in calls of 3 x 16384 x 64
  % (without the walk, in fresh host arrays).
  piece = 3 * 16384 * 64;
  for done = 0:piece:n - 1
    photonsim (1, min (piece, n - done));
  end
end
