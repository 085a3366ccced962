function rows = row_fcs ()
  % An FCS measurement of one molecule, 120 s: its autocorrelation fitted
  % with the 3D model (free offset) up to the time the walls are felt, as
  % velquor_fit_fcs does given the experiment; the errors from fits of 10
  % pieces of the measurement.
  prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
  sp = velquor_species ('D', 400, 'Count', 1, 'Brightness', 3e5);
  ex = velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', 4e-6, 'Duration', 120, ...
                           'Profile', prof, 'Species', sp);
  S = velquor_simulate (ex, 'Seed', 21, 'Progress', false);
  th = velquor_theory (ex);
  [tau, G, se, Gs] = velquor_correlate (S.Counts, [], 'BinTime', ex.BinTime);
  fit = velquor_fit_fcs (tau, G, 'Experiment', ex, 'SE', se, 'SegmentG', Gs);
  what = '1 molecule, 120 s, fit up to TauWall';
  rows = struct ('Observable', {'FCS fit: D (um^2/s)', 'FCS fit: G0'}, 'Case', what, ...
                 'Simulated', {fit.D, fit.G0}, 'Error', {fit.Dse, fit.G0se}, ...
                 'Theory', {sp.D, th.G0});
end
