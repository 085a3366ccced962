function rows = row_surface ()
  % A flat (2D) profile in a short cylinder: W is large on the caps, so
  % the walk's surface layer (beta sigma thick, here 4% of the length at
  % each cap) shows in the mean rate and in Q: theory without the layer
  % would be 9% higher in rate.  Errors from 20 blocks.  (With steps of
  % twice this sigma the rate comes out 0.5% above theory, from terms of
  % higher order in sigma/H than the layer.)
  prof = velquor_profile ('Kind', 'gaussian2d', 'W0', 0.25);
  sp = velquor_species ('D', 400, 'Count', 20, 'Brightness', 1e5);
  ex = velquor_experiment ('Radius', 0.75, 'Length', 1, 'Step', 5e-6, 'Duration', 1, ...
                           'Profile', prof, 'Species', sp);
  S = velquor_simulate (ex, 'Seed', 31, 'Progress', false);
  th = velquor_theory (ex);
  [~, ~, Q, Qse] = velquor_pch (S.Counts);
  blocks = mean (reshape (S.Counts, [], 20), 1) / ex.BinTime;
  what = '20 molecules of 1e5 counts/s, 2D profile, R = 0.75, H = 1 um, sigma = 0.063 um';
  rows = struct ('Observable', {'mean rate (counts/s)', 'Mandel''s Q'}, 'Case', what, ...
                 'Simulated', {mean(blocks), Q}, 'Error', {std(blocks)/sqrt(20), Qse}, ...
                 'Theory', {th.MeanRate, th.Q});
end
