% Every door that takes an experiment, or a result that holds one, checks
% it with the constructors' own checks: a struct edited by hand gets the
% error velquor_species, velquor_experiment or velquor_profile would give,
% whichever function it reaches (velquor_experiment its species and
% profile, velquor_simulate, velquor_molecules,
% velquor_theory, velquor_fit_fcs, velquor_save, velquor_write_photon_hdf5
% and the analyses of photons), and a good one passes them all.  Photons
% in the Photon-HDF5 reader's shape, edited by hand, get velquor:<door>:S
% at every analysis, and the file's own record passes.
1;

function check (door, thing, want, label)
  try
    door (thing);
  catch err
    assert (strcmp (err.identifier, want), '%s: expected %s, got %s (%s)', ...
            label, want, err.identifier, err.message);
    return;
  end
  error ('%s: accepted', label);
end

prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.3, 'Z0', 0.9);
sp = [velquor_species('D', 100, 'Count', 2, 'Brightness', 1e5, 'Efficiency', 0.3), ...
      velquor_species('D', 30, 'Count', 1, 'Brightness', 2e5)];
ex = velquor_experiment ('Radius', 0.7, 'Length', 2, 'Step', 1e-5, 'Duration', 0.01, ...
                         'Profile', prof, 'Species', sp, 'Background', [100 50]);
S = velquor_simulate (ex, 'Seed', 1, 'Output', 'both');
file = [tempname() '.out'];
tau = logspace (-6, -3, 40)';
T = velquor_theory (ex);
G = T.Correlation (tau)(:, 1, 1);
% The photons with a us-ALEX alternation, and with nanotimes of a PIE
% measurement, as the analyses of alternating lasers want them.
alex = @(S) setfield (setfield (setfield (S, 'AlexPeriod', 1e-4), 'AlexOffset', 0), ...
                      'ExcitationPeriods', [0 5e-5; 5e-5 1e-4]);
pie = @(S) setfield (setfield (setfield (S, 'Nanotimes', ...
                     cellfun (@(t) mod ((1:numel (t))' * 1.3e-9, 5e-8), S.Timestamps, 'UniformOutput', false)), ...
                     'ExcitationPeriods', [0 2.5e-8; 2.5e-8 5e-8]), 'LaserRepetitionRate', 2e7);
B = velquor_alex (pie (S), 'Threshold', 1);

% Edits, as a path into ex, a value, and the identifier the constructor gives.
edits = {{'Species', 1, 'Brightness'}, -1, 'velquor_species:Brightness';
         {'Species', 1, 'Brightness'}, NaN, 'velquor_species:Brightness';
         {'Species', 2, 'Count'}, 0, 'velquor_species:Count';
         {'Species', 2, 'Count'}, 2.5, 'velquor_species:Count';
         {'Species', 2, 'Count'}, 1 + 1i, 'velquor_species:Count';
         {'Species', 1, 'Efficiency'}, 2, 'velquor_species:Efficiency';
         {'Species', 1, 'D'}, NaN, 'velquor_species:D';
         {'Species', 1, 'D'}, '3', 'velquor_species:D';
         {'Radius'}, -1, 'velquor_experiment:Radius';
         {'Radius'}, NaN, 'velquor_experiment:Radius';
         {'Radius'}, '3', 'velquor_experiment:Radius';
         {'Length'}, Inf, 'velquor_experiment:Length';
         {'Background'}, sparse([100 50]), 'velquor_experiment:Background';
         {'Background'}, [-1 50], 'velquor_experiment:Background';
         {'BinSteps'}, 0.5, 'velquor_experiment:BinSteps';
         {'Profile', 1, 'W0'}, -1, 'velquor_profile:W0';
         {'Profile', 1, 'W0'}, sparse(0.3), 'velquor_profile:W0';
         {'Profile', 1, 'Z0'}, -1, 'velquor_profile:Z0';
         {'Profile', 1, 'Z0'}, NaN, 'velquor_profile:Z0';
         {'Profile', 1, 'W0'}, 1e-300, 'velquor_profile:W0';
         {'Radius'}, realmax, 'velquor_experiment:Radius'};
doors = {'velquor_simulate', @(e) velquor_simulate (e, 'Seed', 1);
         'velquor_molecules', @(e) velquor_molecules (e, 1, 1);
         'velquor_theory', @(e) velquor_theory (e);
         'velquor_fit_fcs', @(e) velquor_fit_fcs (tau, G, 'Experiment', e);
         'velquor_save', @(e) velquor_save (file, setfield (S, 'Experiment', e));
         'velquor_write_photon_hdf5', @(e) velquor_write_photon_hdf5 (file, setfield (S, 'Experiment', e));
         'velquor_bursts', @(e) velquor_bursts (setfield (S, 'Experiment', e));
         'velquor_alex', @(e) velquor_alex (alex (setfield (S, 'Experiment', e)));
         'velquor_burst_lifetime', @(e) velquor_burst_lifetime (pie (setfield (S, 'Experiment', e)), B, 'IRF', 1e-10);
         'velquor_plot_trace', @(e) close (velquor_plot_trace (setfield (S, 'Experiment', e)))};
unwind_protect
  for d = 1:rows (doors)
    for i = 1:rows (edits)
      path_ = edits{i, 1};
      if (numel (path_) == 1)
        bad = setfield (ex, path_{1}, edits{i, 2});
      else
        bad = ex;
        bad.(path_{1})(path_{2}).(path_{3}) = edits{i, 2};
      end
      check (doors{d, 2}, bad, ['velquor:' edits{i, 3}], sprintf ('%s, edit %d', doors{d, 1}, i));
      assert (! isfile (file), '%s, edit %d: a file was written', doors{d, 1}, i);
    end
    % An unknown profile kind, and a struct that is no experiment.
    bad = ex;
    bad.Profile.Kind = 'measured';
    check (doors{d, 2}, bad, ['velquor:' doors{d, 1} ':Profile'], [doors{d, 1} ', kind']);
    doors{d, 2} (ex);                % the good one passes
    if (isfile (file))
      delete (file);
    end
  end
unwind_protect_cleanup
  if (isfile (file))
    delete (file);
  end
end_unwind_protect

% The species and the profile at the doors that take them on their own:
% velquor_experiment both, velquor_fit_fcs a profile.
base = {'Radius', 0.7, 'Length', 2, 'Step', 1e-5, 'Duration', 0.01, 'Background', [100 50]};
pieces = 0;
for i = 1:rows (edits)
  path_ = edits{i, 1};
  if (numel (path_) < 3)
    continue;
  end
  bad = ex.(path_{1});
  bad(path_{2}).(path_{3}) = edits{i, 2};
  label = sprintf ('%s, edit %d', path_{1}, i);
  if (strcmp (path_{1}, 'Species'))
    check (@(s) velquor_experiment (base{:}, 'Profile', prof, 'Species', s), bad, ['velquor:' edits{i, 3}], label);
  else
    check (@(q) velquor_experiment (base{:}, 'Profile', q, 'Species', sp), bad, ['velquor:' edits{i, 3}], label);
    check (@(q) velquor_fit_fcs (tau, G, 'Profile', q), bad, ['velquor:' edits{i, 3}], label);
  end
  pieces = pieces + 1;
end
velquor_fit_fcs (tau, G, 'Profile', prof);

% Photons as the reader gives them: the file of S read back, with an
% alternation or nanotimes added as a file of ALEX or PIE holds them.
R = [];
if (exist ('photonhdf5') == 3)
  unwind_protect
    velquor_write_photon_hdf5 (file, S);
    R = velquor_read_photon_hdf5 (file);
  unwind_protect_cleanup
    delete (file);
  end_unwind_protect
else
  R = struct ('Timestamps', {S.Timestamps}, 'Duration', ex.Duration, ...
              'Experiment', struct ('Duration', ex.Duration), 'MeasurementType', 'smFRET', ...
              'TimestampsUnit', 1e-9, 'Version', '0.5');
end
photon_doors = {'velquor_bursts', @(R) velquor_bursts (R);
                'velquor_alex', @(R) velquor_alex (alex (R));
                'velquor_burst_lifetime', @(R) velquor_burst_lifetime (pie (R), B, 'IRF', 1e-10);
                'velquor_plot_trace', @(R) close (velquor_plot_trace (R))};
n1 = numel (R.Timestamps{1});
photon_edits = {'Timestamps', {[R.Timestamps{1}; NaN], R.Timestamps{2}};
                'Timestamps', {R.Timestamps{1} + 1i, R.Timestamps{2}};
                'Timestamps', {num2cell(R.Timestamps{1}), R.Timestamps{2}};
                'Duration', -1;
                'Experiment', struct('Duration', NaN);
                'TimestampsUnit', 0;
                'Molecule', {-ones(n1, 1), zeros(size(R.Timestamps{2}))};
                'Molecule', {ones(n1 + 1, 1), zeros(size(R.Timestamps{2}))};
                'MeasurementType', 3;
                'Description', @()1};
for d = 1:rows (photon_doors)
  for i = 1:rows (photon_edits)
    bad = setfield (R, photon_edits{i, 1}, photon_edits{i, 2});
    check (photon_doors{d, 2}, bad, ['velquor:' photon_doors{d, 1} ':S'], ...
           sprintf ('%s, photons edit %d', photon_doors{d, 1}, i));
  end
  photon_doors{d, 2} (R);        % the reader's record passes
end
% What the alternating lasers add, at their doors.
check (@(R) velquor_alex (setfield (alex (R), 'AlexPeriod', -1)), R, 'velquor:velquor_alex:S', 'AlexPeriod');
check (@(R) velquor_alex (setfield (alex (R), 'ExcitationPeriods', [0 1 2])), R, ...
       'velquor:velquor_alex:S', 'ExcitationPeriods');
check (@(R) velquor_burst_lifetime (setfield (pie (R), 'Nanotimes', {1, 2}), B, 'IRF', 1e-10), R, ...
       'velquor:velquor_burst_lifetime:S', 'Nanotimes');
check (@(R) velquor_burst_lifetime (setfield (pie (R), 'LaserRepetitionRate', NaN), B, 'IRF', 1e-10), R, ...
       'velquor:velquor_burst_lifetime:S', 'LaserRepetitionRate');
printf (['test_hand_edited: %d edits at %d doors refused with the constructors'' errors, ' ...
         '%d of species and profiles at velquor_experiment and velquor_fit_fcs, ' ...
         '%d edits of photons at %d doors with velquor:<door>:S\n'], ...
        rows (edits) + 1, rows (doors), pieces, rows (photon_edits) + 4, rows (photon_doors));
