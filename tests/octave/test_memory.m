% Memory holds the result and a piece: the peak of resident memory while
% one molecule walks 2*10^7 steps in bins of one step (a result of 153
% MB) grows by less than the result and 64 MB, in velquor_molecules and
% in velquor_simulate, on both engines, with a background and with an
% open volume.  A walk that kept its pieces' counts until the molecule is
% done needs two results, and so did a background added to the
% molecules' counts outside the call that made them (Octave copies an
% array that a function it was passed to changes).  With n workers each
% worker's counts come back whole: n + 1 results and 64 MB (it was 2n - 1).
if (isempty (pkg ('list', 'parallel')))
  error ('test_memory: the parallel package is missing (scripts/install-deps.sh installs it)');
end
prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.3, 'Z0', 0.9);
sp = velquor_species ('D', 100, 'Count', 1, 'Brightness', 1e4);
ex = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-6, 'Duration', 20, ...
                         'Profile', prof, 'Species', sp);
bg = setfield (ex, 'Background', 100);
open = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-6, 'Duration', 20, 'Profile', prof, ...
                           'Species', velquor_species ('D', 100, 'Concentration', 0.5, 'Brightness', 1e4), ...
                           'Background', 100);
result = 8 * ex.Steps / 1024;                    % kB
small = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-6, 'Duration', 0.01, ...
                            'Profile', prof, 'Species', sp, 'Background', 100);
velquor_simulate (small, 'Seed', 1);      % loads everything once
velquor_simulate (small, 'Seed', 1, 'Engine', 'host');
% Before each run the kernel's peak is reset to the memory now resident
% (5 to /proc/self/clear_refs), so that each growth is that run's own.
three = setfield (bg, 'Species', setfield (sp, 'Count', 3));
velquor_simulate (setfield (three, 'Duration', 0.01), 'Seed', 1, 'Workers', 3);
% What each may grow by: results, beside 64 MB.
runs = {'velquor_molecules', 1, @() velquor_molecules (ex, 1, 1);
        'velquor_simulate', 1, @() velquor_simulate (ex, 'Seed', 1);
        'velquor_simulate with a background', 1, @() velquor_simulate (bg, 'Seed', 1);
        'velquor_simulate, an open volume', 1, @() velquor_simulate (open, 'Seed', 1);
        'velquor_molecules, host engine', 1, @() velquor_molecules (ex, 1, 1, 'Engine', 'host');
        'velquor_simulate with a background, host engine', 1, ...
        @() velquor_simulate (bg, 'Seed', 1, 'Engine', 'host');
        'velquor_simulate, 3 workers', 4, @() velquor_simulate (three, 'Seed', 1, 'Workers', 3)};
for i = 1:rows (runs)
  fid = fopen ('/proc/self/clear_refs', 'w');
  fputs (fid, '5');
  fclose (fid);
  before = vm_kb ('VmRSS');
  out = runs{i, 3} ();
  grown = vm_kb ('VmHWM') - before;
  printf ('test_memory: %s: a result of %.0f MB, the peak grew by %.0f MB (%.2f results)\n', ...
          runs{i, 1}, result / 1024, grown / 1024, grown / result);
  assert (grown < runs{i, 2} * result + 64 * 1024, '%s: the peak grew by %.2f results', runs{i, 1}, grown / result);
  clear out;
end
disp ('test_memory: all passed');
