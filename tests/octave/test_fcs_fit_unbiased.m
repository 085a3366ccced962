% The default FCS pipeline, simulate -> correlate -> fit, finds the true D
% of one molecule in a closed cylinder (R = 1, H = 4.5 um, w0 = 0.25,
% z0 = 0.75 um, D = 400 um^2/s, 4-us steps, 80 s): the mean over ten seeds
% within 2%, with and without the correlator's standard errors as weights,
% and the errors from the pieces' curves agree with the scatter over the
% seeds within a factor 1.5.  The scatter is taken over twenty seeds: over
% ten, the sample's own spread alone would leave a true ratio of 1 outside
% that factor one time in ten.  A fit over all lags, which the walls bend,
% is several percent high: the range is what makes the fit unbiased.
prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
sp = velquor_species ('D', 400, 'Count', 1, 'Brightness', 3e5);
ex = velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', 4e-6, 'Duration', 80, ...
                         'Profile', prof, 'Species', sp);
seeds = 1:20;
ten = 1:10;
[D, Dse, Dw, Dwse, Dall] = deal (zeros (size (seeds)));
for i = 1:numel (seeds)
  S = velquor_simulate (ex, 'Seed', seeds(i));
  [tau, G, se, Gs] = velquor_correlate (S.Counts, [], 'BinTime', S.BinTime);
  fit = velquor_fit_fcs (tau, G, 'Experiment', ex, 'SegmentG', Gs);
  D(i) = fit.D;  Dse(i) = fit.Dse;
  fit = velquor_fit_fcs (tau, G, 'Experiment', ex, 'SE', se, 'SegmentG', Gs);
  Dw(i) = fit.D;  Dwse(i) = fit.Dse;
  Dall(i) = velquor_fit_fcs (tau, G, 'Profile', prof).D;
end
printf ('mean D / 400 over ten seeds: %.4f unweighted, %.4f weighted, %.4f over all lags\n', ...
        mean (D(ten)) / 400, mean (Dw(ten)) / 400, mean (Dall(ten)) / 400);
printf ('mean D / 400 over twenty: %.4f unweighted, %.4f weighted\n', mean (D) / 400, mean (Dw) / 400);
printf ('reported error / scatter: %.2f unweighted, %.2f weighted\n', ...
        mean (Dse) / std (D), mean (Dwse) / std (Dw));
assert (abs (mean (D(ten)) / 400 - 1) < 0.02 && abs (mean (D) / 400 - 1) < 0.02);
assert (abs (mean (Dw(ten)) / 400 - 1) < 0.02 && abs (mean (Dw) / 400 - 1) < 0.02);
assert (mean (Dse) / std (D) > 1 / 1.5 && mean (Dse) / std (D) < 1.5);
assert (mean (Dwse) / std (Dw) > 1 / 1.5 && mean (Dwse) / std (Dw) < 1.5);
assert (mean (Dall(ten)) / 400 > 1.03);
disp ('test_fcs_fit_unbiased: all passed');
