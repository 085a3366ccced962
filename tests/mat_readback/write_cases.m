% A two-channel simulation with timestamps, saved as sim.mat in the folder
% OUT; the values check_mat.py expects are fixed here.
function write_cases (out)
  prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.3, 'Z0', 0.9);
  sp = velquor_species ('D', 100, 'Count', 2, 'Brightness', 2e5, 'Efficiency', 0.4);
  ex = velquor_experiment ('Radius', 0.8, 'Length', 2, 'Step', 1e-5, 'Duration', 0.05, ...
                           'BinSteps', 10, 'Profile', prof, 'Species', sp, ...
                           'Background', [1e3 2e3]);
  S = velquor_simulate (ex, 'Seed', 17, 'Output', 'both', 'Progress', false);
  velquor_save (fullfile (out, 'sim.mat'), S);
end
