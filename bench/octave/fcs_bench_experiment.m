function ex = fcs_bench_experiment (M, T, k)
% ex = fcs_bench_experiment (M, T, k)
% The simulator benchmark's experiment: M dye molecules (D = 400 um^2/s,
% 3e5 counts/s at the centre) in a cylinder R = 1 um, H = 4.5 um around a
% 3D Gaussian spot (w0 = 0.25 um, z0 = 0.75 um), steps of 4 us for T
% seconds, counts in bins of k steps. bench/python/numpy_sim.py does the
% same work in NumPy.
  prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
  sp = velquor_species ('D', 400, 'Count', M, 'Brightness', 3e5);
  ex = velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', 4e-6, 'Duration', T, ...
                           'BinSteps', k, 'Profile', prof, 'Species', sp);
end
