% Memory holds the result and a piece: the peak of resident memory while
% one molecule walks 2*10^7 steps in bins of one step (a result of 160
% MB) grows by less than 1.4 results, in velquor_molecules and in
% velquor_simulate; a walk that kept its pieces' counts until the molecule
% is done needs two.  With a background, which adds a second copy of the
% counts, less than 2.4 (it was 3).
prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.3, 'Z0', 0.9);
sp = velquor_species ('D', 100, 'Count', 1, 'Brightness', 1e4);
ex = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-6, 'Duration', 20, ...
                         'Profile', prof, 'Species', sp);
result = 8 * ex.Steps / 1024;                    % kB
small = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-6, 'Duration', 0.01, ...
                            'Profile', prof, 'Species', sp, 'Background', 100);
velquor_simulate (small, 'Seed', 1);      % loads everything once
% Before each run the kernel's peak is reset to the memory now resident
% (5 to /proc/self/clear_refs), so that each growth is that run's own.
runs = {'velquor_molecules', 1.4, @() velquor_molecules (ex, 1, 1);
        'velquor_simulate', 1.4, @() velquor_simulate (ex, 'Seed', 1);
        'velquor_simulate with a background', 2.4, ...
        @() velquor_simulate (setfield (ex, 'Background', 100), 'Seed', 1)};
for i = 1:rows (runs)
  fid = fopen ('/proc/self/clear_refs', 'w');
  fputs (fid, '5');
  fclose (fid);
  before = vm_kb ('VmRSS');
  out = runs{i, 3} ();
  grown = vm_kb ('VmHWM') - before;
  printf ('test_memory: %s: a result of %.0f MB, the peak grew by %.0f MB (%.2f results)\n', ...
          runs{i, 1}, result / 1024, grown / 1024, grown / result);
  assert (grown < runs{i, 2} * result, '%s: the peak grew by %.2f results', runs{i, 1}, grown / result);
  clear out;
end
disp ('test_memory: all passed');
