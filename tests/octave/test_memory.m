% Memory holds the result and a piece: the peak of resident memory while
% one molecule walks 2*10^7 steps in bins of one step (a result of 160
% MB) grows by less than 1.4 results; a walk that kept its pieces' counts
% until the molecule is done needs two.  Run in an Octave of its own, so
% that the peak is this test's.
prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.3, 'Z0', 0.9);
sp = velquor_species ('D', 100, 'Count', 1, 'Brightness', 1e4);
ex = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-6, 'Duration', 20, ...
                         'Profile', prof, 'Species', sp);
result = 8 * ex.Steps / 1024;                    % kB
small = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-6, 'Duration', 0.01, ...
                            'Profile', prof, 'Species', sp);
velquor_molecules (small, 1, 1);          % loads everything once
clear ans;
before = vm_kb ('VmHWM');
n = velquor_molecules (ex, 1, 1);
grown = vm_kb ('VmHWM') - before;
printf ('test_memory: a result of %.0f MB, the peak grew by %.0f MB (%.2f results)\n', ...
        result / 1024, grown / 1024, grown / result);
assert (grown < 1.4 * result, 'the peak grew by %.2f results', grown / result);
assert (sum (n) > 0);
disp ('test_memory: all passed');
