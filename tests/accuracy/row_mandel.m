function rows = row_mandel ()
  % Mandel's Q and the mean count rate of 1 and of 20 molecules, with and
  % without background, in bins of one and of five steps.  The errors come
  % from 20 blocks of the trace (velquor_pch).
  prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
  cases = {  % molecules, background (counts/s), steps per bin, duration (s)
    1,  0,    1, 20
    1,  5e3,  1, 20
    20, 0,    1, 2
    20, 5e3,  5, 2
  };
  rows = struct ('Observable', {}, 'Case', {}, 'Simulated', {}, 'Error', {}, 'Theory', {});
  for i = 1:size (cases, 1)
    [M, bg, k, T] = cases{i, :};
    sp = velquor_species ('D', 400, 'Count', M, 'Brightness', 3e5);
    ex = velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', 4e-6, 'Duration', T, ...
                             'BinSteps', k, 'Profile', prof, 'Species', sp, 'Background', bg);
    S = velquor_simulate (ex, 'Seed', 10 + i, 'Progress', false);
    th = velquor_theory (ex);
    [~, ~, Q, Qse] = velquor_pch (S.Counts);
    what = sprintf ('%d molecule%s, background %g/s, %d-step bins', M, repmat ('s', 1, M > 1), bg, k);
    rows(end+1) = struct ('Observable', 'Mandel''s Q', 'Case', what, 'Simulated', Q, ...
                          'Error', Qse, 'Theory', th.Q);
    blocks = mean (reshape (S.Counts, [], 20), 1) / ex.BinTime;
    rows(end+1) = struct ('Observable', 'mean rate (counts/s)', 'Case', what, ...
                          'Simulated', mean (blocks), 'Error', std (blocks) / sqrt (20), ...
                          'Theory', th.MeanRate);
  end
end
