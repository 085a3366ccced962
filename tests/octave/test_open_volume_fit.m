% The default FCS pipeline, simulate -> correlate -> fit, finds the true D
% in an open volume: molecules at 0.5 nM (D = 400 um^2/s, 10^6 counts/s)
% seen through a 3D Gaussian focus (w0 = 0.25, z0 = 0.75 um) from a
% cylinder of R = 3, H = 9 um, wide enough that the molecules which step
% out and would have come back are missed only past 100 tauD
% (docs/open-volume.md).  The mean D over ten seeds lies within 2% of the
% truth (its own error is about 0.5%).  No range, weights or offset are
% given: the fit takes all lags (an open volume has no walls to be felt)
% and fits the offset.  Steps of 8 us (5 a tauD) on all the machine's
% cores keep it to about half a minute.
prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
sp = velquor_species ('D', 400, 'Concentration', 0.5, 'Brightness', 1e6);
ex = velquor_experiment ('Radius', 3, 'Length', 9, 'Step', 8e-6, 'Duration', 30, ...
                         'Profile', prof, 'Species', sp);
seeds = 1:10;
D = zeros (size (seeds));
for i = 1:numel (seeds)
  S = velquor_simulate (ex, 'Seed', seeds(i), 'Progress', false);
  [tau, G] = velquor_correlate (S.Counts, [], 'BinTime', S.BinTime);
  D(i) = velquor_fit_fcs (tau, G, 'Experiment', S.Experiment).D;
end
printf ('test_open_volume_fit: mean D / 400 over ten seeds %.4f +- %.4f (scatter %.4f)\n', ...
        mean (D) / 400, std (D) / 400 / sqrt (numel (D)), std (D) / 400);
assert (abs (mean (D) / 400 - 1) < 0.02, 'mean D / true D = %.4f', mean (D) / 400);
disp ('test_open_volume_fit: all passed');
