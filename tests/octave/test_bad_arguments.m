% Every argument and option of the toolbox's functions, given values of
% the wrong kind: each call that fails must fail with a velquor: identifier,
% and leave the path, the host's randn and the states of rand and randn as
% they were. (Errors raised inside a user's own profile function are the
% user's, and are not tried here.)
1;  % a script with functions, not a function file

function [ok, id] = try_call (f, value)
  ok = true;
  id = '';
  try
    f (value);
  catch err
    ok = false;
    id = err.identifier;
  end
end

prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
sp = velquor_species ('D', 400, 'Count', 1, 'Brightness', 1e5);
sp2 = velquor_species ('D', 400, 'Count', 1, 'Brightness', 1e5, 'Efficiency', 0.5);
E = {'Radius', 1, 'Length', 3, 'Step', 4e-6, 'Duration', 2e-3, 'Profile', prof, 'Species', sp};
ex = velquor_experiment (E{:});
ex2 = velquor_experiment (E{1:end-1}, sp2, 'Background', [10 10]);
S = velquor_simulate (ex2, 'Seed', 1, 'Output', 'both', 'Progress', false);
B = velquor_bursts (S, 'M', 5, 'MinPhotons', 1);
[tau, G] = velquor_correlate (S.Counts(:, 1), [], 'BinTime', 4e-6);
% In a folder of its own: a bad file name may still be a name.
work = tempname ();
mkdir (work);
home = cd (work);
h5 = fullfile (work, 'out.h5');
mat = fullfile (work, 'out.mat');

bad = {'x', [], {}, {1}, struct(), @sin, NaN, -1, 0, Inf, -Inf, 1e300, [1 2; 3 4], ...
       zeros(0, 3), int8(3), true, single(NaN), 1+2i, 'counts'};

calls = {};
for k = 1:2:numel (E)
  calls{end+1} = @(a) velquor_experiment (E{1:k}, a, E{k+2:end});
end
calls{end+1} = @(a) velquor_experiment (E{:}, 'BinSteps', a);
calls{end+1} = @(a) velquor_experiment (E{:}, 'Background', a);
for o = {'Seed', 'Output', 'Workers', 'Progress', 'Normals', 'Poisson', 'Counts', 'Cluster', 'Large', 'Timeout', ...
         'Engine', 'Threads', 'ProfileGrid'}
  calls{end+1} = @(a) velquor_simulate (ex, 'Seed', 1, 'Progress', false, o{1}, a);
end
calls{end+1} = @(a) velquor_simulate (a);
for o = {'D', 'Count', 'Brightness', 'Efficiency'}
  calls{end+1} = @(a) velquor_species ('D', 1, 'Count', 1, 'Brightness', 1, o{1}, a);
end
calls{end+1} = @(a) velquor_profile ('Kind', a);
calls{end+1} = @(a) velquor_profile ('Kind', 'custom', 'Function', a);
calls{end+1} = @(a) velquor_profile ('Kind', 'gaussian2d', 'W0', a);
calls{end+1} = @(a) velquor_profile ('Kind', 'gaussian3d', 'W0', 0.2, 'Z0', a);
for o = {'BinTime', 'Timestamps', 'LagsPerOctave', 'MaxLag', 'Segments', 'Duration'}
  calls{end+1} = @(a) velquor_correlate (S.Counts(:, 1), [], 'BinTime', 4e-6, o{1}, a);
  calls{end+1} = @(a) velquor_correlate (S.Timestamps{1}, [], 'BinTime', 4e-6, 'Timestamps', true, o{1}, a);
end
calls{end+1} = @(a) velquor_correlate (a, [], 'BinTime', 4e-6);
calls{end+1} = @(a) velquor_correlate (S.Counts(:, 1), a, 'BinTime', 4e-6);
calls{end+1} = @(a) velquor_correlate (S.Timestamps{1}, a, 'BinTime', 4e-6, 'Timestamps', true);
for o = {'M', 'Threshold', 'MinPhotons'}
  calls{end+1} = @(a) velquor_bursts (S, o{1}, a);
end
calls{end+1} = @(a) velquor_bursts (a);
calls{end+1} = @(a) velquor_fret (B, 'Edges', a);
calls{end+1} = @(a) velquor_fret (a);
for o = {'Profile', 'SE', 'Offset', 'SegmentG', 'Range'}
  calls{end+1} = @(a) velquor_fit_fcs (tau, G, 'Profile', prof, o{1}, a);
end
calls{end+1} = @(a) velquor_fit_fcs (a, G, 'Profile', prof);
calls{end+1} = @(a) velquor_fit_fcs (tau, G, 'Experiment', a);
calls{end+1} = @(a) velquor_fit_fcs (tau, a, 'Profile', prof);
calls{end+1} = @(a) velquor_theory (a);
states = {'Rates', [0 1; 1 0], 'ExcitedRates', [0 1; 0 0], 'Brightness', 1e5, 'D', 1, 'Efficiency', 0.5, ...
          'Start', [0.5 0.5]};
for k = 1:2:numel (states)
  calls{end+1} = @(a) velquor_states (states{1:k}, a, states{k+2:end});
end
st = velquor_states (states{:});
calls{end+1} = @(a) velquor_state_theory (a);
for o = {'Excitation', 'Profile'}
  calls{end+1} = @(a) velquor_state_theory (st, o{1}, a);
end
for m = {'triplet', 'two-component', 'kinetic'}
  Gm = repmat (G(:), 1, 1 + 2 * strcmp (m{1}, 'kinetic'));
  for o = {'Model', 'SE', 'Offset', 'Range'}
    calls{end+1} = @(a) velquor_fit_fcs (tau, Gm, 'Profile', prof, 'Model', m{1}, o{1}, a);
  end
  calls{end+1} = @(a) velquor_fit_fcs (tau, a, 'Profile', prof, 'Model', m{1});
end
calls{end+1} = @(a) velquor_pch (a);
calls{end+1} = @(a) velquor_pch (S.Counts(:, 1), 'Segments', a);
calls{end+1} = @(a) velquor_write_photon_hdf5 (a, S);
calls{end+1} = @(a) velquor_write_photon_hdf5 (h5, a);
for o = {'Description', 'TimestampsUnit', 'Author'}
  calls{end+1} = @(a) velquor_write_photon_hdf5 (h5, S, o{1}, a);
end
calls{end+1} = @(a) velquor_save (a, S);
calls{end+1} = @(a) velquor_save (mat, a);
calls{end+1} = @(a) velquor_load (a);
calls{end+1} = @(a) velquor_seed (a, 1);
calls{end+1} = @(a) velquor_seed (1, a);

wrong = {};
failures = 0;
for i = 1:numel (calls)
  for j = 1:numel (bad)
    p = path ();
    r = rand ('state');
    n = randn ('state');
    [ok, id] = try_call (calls{i}, bad{j});
    if (ok)
      continue;
    end
    failures++;
    what = sprintf ('%s with value %d', func2str (calls{i}), j);
    if (! strncmp (id, 'velquor:', 8))
      wrong{end+1} = sprintf ('%s: identifier "%s"', what, id);
    end
    if (! strcmp (path (), p) || exist ('randn') != 5 || ! isequal (rand ('state'), r) ...
        || ! isequal (randn ('state'), n))
      wrong{end+1} = sprintf ('%s: the path or the generators changed', what);
    end
  end
end
cd (home);
confirm_recursive_rmdir (false, 'local');
rmdir (work, 's');
printf ('%d calls, %d refused\n', numel (calls) * numel (bad), failures);
assert (failures > 0.8 * numel (calls) * numel (bad));
if (! isempty (wrong))
  error ('%s\n', wrong{:});
end
