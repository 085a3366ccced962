function rows = correlate_benchmark (mexdir, toolbox, out)
  % CORRELATE_BENCHMARK  velquor_correlate (its inner loop the MEX-function
  % mtcorrelate) against the best of two vectorised Octave versions of the
  % same multiple-tau autocorrelation (correlate_octave), on simulated
  % traces.  The calls of a row take turns, 7 rounds after a warm-up, and
  % each is the median of its rounds, so that a busy moment of the machine
  % hits them alike.  Writes a Markdown table to OUT and prints it.
  addpath (mexdir);
  addpath (toolbox);
  prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
  dt = 4e-6;
  maxlag = 1e-3;             % 25 diffusion times: 5 octaves of lags
  L = 8;
  one = velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', dt, 'Duration', 20, 'Profile', prof, ...
                            'Species', velquor_species ('D', 400, 'Count', 1, 'Brightness', 3e5));
  many = velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', dt, 'Duration', 4, 'Profile', prof, ...
                             'Species', velquor_species ('D', 400, 'Count', 20, 'Brightness', 3e5), ...
                             'Background', 5e4);
  S1 = velquor_simulate (one, 'Seed', 1, 'Output', 'both', 'Progress', false);
  S2 = velquor_simulate (many, 'Seed', 2, 'Progress', false);
  x1 = S1.Counts;
  x2 = S2.Counts;
  t1 = S1.Timestamps{1};
  stamps1 = ceil (t1 / dt) - 1;
  q = round (maxlag / dt);
  cases = {
    'counts, 1 molecule, 20 s', x1, ...
      @() velquor_correlate (x1, [], 'BinTime', dt, 'MaxLag', maxlag), ...
      @() mtcorrelate (x1, [], L, q), ...
      {@() correlate_octave (x1, L, q, 'dense'), @() correlate_octave (x1, L, q, 'sparse')}
    'counts, 20 molecules + background, 4 s', x2, ...
      @() velquor_correlate (x2, [], 'BinTime', dt, 'MaxLag', maxlag), ...
      @() mtcorrelate (x2, [], L, q), ...
      {@() correlate_octave (x2, L, q, 'dense'), @() correlate_octave (x2, L, q, 'sparse')}
    'timestamps, 1 molecule, 20 s', x1, ...
      @() velquor_correlate (t1, [], 'Timestamps', true, 'BinTime', dt, 'MaxLag', maxlag, 'Duration', 20), ...
      @() mtcorrelate (stamps1, [], L, q, numel (x1)), ...
      {@() correlate_octave (stamps1, L, q, 'stamps', numel (x1))}
    'counts with standard errors (10 pieces), 1 molecule, 20 s', x1, ...
      @() se_of (@() velquor_correlate (x1, [], 'BinTime', dt, 'MaxLag', maxlag)), ...
      @() mtcorrelate (x1, [], L, q, [], 10), ...
      {@() pieces_octave (x1, L, q, 10)}
  };
  rows = struct ('Case', {}, 'Bins', {}, 'Photons', {}, 'Mex', {}, 'Inner', {}, 'Octave', {}, 'Best', {});
  for i = 1:size (cases, 1)
    [name, x, mine, inner, theirs] = cases{i, :};
    calls = [{mine, @() deal(0, inner ())}, theirs];
    [t, results] = timed (calls);
    tm = t(1);
    ti = t(2);
    times = t(3:end);
    for k = 3:numel (results)
      assert (max (abs (results{k} - results{1}) ./ max (1, abs (results{1}))) < 1e-12, '%s: results differ', name);
    end
    [best, k] = min (times);
    labels = {'dense', 'sparse'};
    if (numel (theirs) == 1)
      labels = {'sparse'};
    end
    rows(end+1) = struct ('Case', name, 'Bins', numel (x), 'Photons', sum (x), 'Mex', tm, ...
                          'Inner', ti, 'Octave', times, 'Best', labels{k});
  end
  text = sprintf (['| Case | Bins | Photons | velquor_correlate (ms) | of which mtcorrelate (ms) | ' ...
                   'best vectorised Octave (ms) | speed-up | speed-up of mtcorrelate |\n' ...
                   '|---|---:|---:|---:|---:|---:|---:|---:|\n']);
  for r = rows
    best = min (r.Octave);
    text = [text, sprintf('| %s | %.3g | %.3g | %.1f | %.1f | %.1f (%s) | %.1fx | %.1fx |\n', r.Case, ...
                          r.Bins, r.Photons, 1e3 * r.Mex, 1e3 * r.Inner, 1e3 * best, r.Best, ...
                          best / r.Mex, best / r.Inner)];
  end
  printf ('%s', text);
  fid = fopen (out, 'w');
  fprintf (fid, '%s', text);
  fclose (fid);
end

function [t, out] = timed (calls)
  % The calls in turn, a warm-up and 7 rounds; the median time of each, and
  % the second output of each from its last round.
  n = numel (calls);
  out = cell (1, n);
  times = zeros (7, n);
  for round = 0:7
    for k = 1:n
      tic;
      out{k} = second (calls{k});
      if (round > 0)
        times(round, k) = toc;
      end
    end
  end
  t = median (times, 1);
end

function G = second (f)
  [~, G] = f ();
end

function [tau, se] = se_of (f)
  % velquor_correlate's standard errors, as the second output.
  [tau, ~, se] = f ();
end

function [lag, se] = pieces_octave (x, L, q, K)
  % The standard errors of velquor_correlate, the Octave way: each of K
  % pieces correlated on its own, then the spread of their G per lag.
  [lag, G] = correlate_octave (x, L, q, 'sparse');
  piece = floor (numel (x) / K);
  Gs = NaN (numel (lag), K);
  for k = 1:K
    [~, g] = correlate_octave (x((k - 1) * piece + (1:piece)), L, min (q, piece - 1), 'sparse');
    Gs(1:numel (g), k) = g;
  end
  held = isfinite (Gs);
  n = sum (held, 2);
  Gs(~ held) = 0;
  d = (Gs - sum (Gs, 2) ./ n) .^ 2;
  d(~ held) = 0;
  se = sqrt (sum (d, 2) ./ (n - 1) ./ n);
  se(n < 2) = NaN;
end
