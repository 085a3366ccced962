function r = bench_simulate (mexdir, toolbox, reps)
  % velquor_simulate against the bare dyewalk calls of the same walk (10
  % molecules x 10^6 steps, one process), the best of REPS runs each, and
  % peak memory against duration.  Prints a table; R holds the seconds.
  %   bench_simulate ('build/octave', 'toolbox')
  if (nargin < 3)
    reps = 5;
  end
  addpath (mexdir);
  addpath (toolbox);
  prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
  sp = velquor_species ('D', 400, 'Count', 10, 'Brightness', 3e5);
  ex = velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', 4e-6, 'Duration', 4, ...
                           'Profile', prof, 'Species', sp, 'Background', 500);
  normals = fullfile (toolbox, 'private', 'normals');
  cases = {
    'dyewalk, host single normals', @() walks (ex)
    'dyewalk, double normals', @() with_normals (normals, @() walks (ex))
    'velquor_simulate counts', @() velquor_simulate (ex, 'Seed', 1, 'Progress', false)
    'velquor_simulate timestamps', @() velquor_simulate (ex, 'Seed', 1, 'Progress', false, 'Output', 'both')
    'velquor_simulate counts, host normals', @() velquor_simulate (ex, 'Seed', 1, 'Progress', false, 'Normals', 'host')
    'velquor_simulate timestamps, host normals', @() velquor_simulate (ex, 'Seed', 1, 'Progress', false, 'Output', 'both', 'Normals', 'host')
  };
  t = inf (rows (cases), 1);
  for rep = 1:reps                  % interleaved, so that load hits all alike
    for i = 1:rows (cases)
      tic;
      cases{i, 2} ();
      t(i) = min (t(i), toc);
    end
  end
  steps = 10 * ex.Steps;
  printf ('%-44s %8s %12s %8s\n', 'case (10 molecules x 1e6 steps)', 's', 'Msteps/s', 'ratio');
  base = [1 2 2 2 1 1];             % each against the bare walk of its normals
  for i = 1:rows (cases)
    printf ('%-44s %8.3f %12.1f %8.2f\n', cases{i, 1}, t(i), steps / t(i) / 1e6, t(i) / t(base(i)));
  end
  r = struct ('cases', {cases(:, 1)}, 'seconds', t);
end

function walks (ex)
  % The bare walk: each molecule in pieces of the length velquor_simulate
  % uses, continued from its last position.
  piece = 2^17;
  for m = 1:10
    P = dyewalk (400, ex.Radius, ex.Length, piece * ex.Step, ex.Step);
    for done = piece:piece:ex.Steps - 1
      n = min (piece, ex.Steps - done);
      P = dyewalk (400, ex.Radius, ex.Length, n * ex.Step, ex.Step, P(:, end));
    end
  end
end

function with_normals (folder, f)
  state = warning ('off', 'Octave:shadowed-function');
  addpath (folder);
  warning (state);
  unwind_protect
    f ();
  unwind_protect_cleanup
    rmpath (folder);
  end_unwind_protect
end
