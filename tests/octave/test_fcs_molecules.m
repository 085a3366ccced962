% fcs_molecules: molecules simulated in parallel processes give counts that
% depend only on their seeds: two runs agree, so do runs with one and with
% two workers, and so does each molecule simulated here in this process.

steps = 2e5;
a = fcs_molecules (3, steps, 2, 5);
b = fcs_molecules (3, steps, 2, 5);
assert (isequal (a.counts, b.counts));
assert (isequal (a.G, b.G));
c = fcs_molecules (3, steps, 1, 5);
assert (isequal (a.counts, c.counts));

assert (a.seeds, [5001 5002 5003]);
assert (size (a.counts), [steps 1]);
s = fcs_setup ();
here = arrayfun (@(k) molecule_counts (s, steps, k), a.seeds, 'UniformOutput', false);
assert (isequal (a.counts, here{1} + here{2} + here{3}));
% Different seeds, different molecules; another base seed, another experiment.
assert (! isequal (here{1}, here{2}));
assert (! isequal (fcs_molecules (3, steps, 2, 6).counts, a.counts));
disp ('test_fcs_molecules: all passed');
