% Every door that takes an experiment, or a result that holds one, checks
% it with the constructors' own checks: a struct edited by hand gets the
% error velquor_species, velquor_experiment or velquor_profile would give,
% whichever function it reaches (velquor_simulate, velquor_molecules,
% velquor_theory, velquor_save, velquor_write_photon_hdf5), and a good one
% passes them all.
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
         'velquor_save', @(e) velquor_save (file, setfield (S, 'Experiment', e));
         'velquor_write_photon_hdf5', @(e) velquor_write_photon_hdf5 (file, setfield (S, 'Experiment', e))};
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
printf ('test_hand_edited: %d edits at %d doors refused with the constructors'' errors\n', ...
        rows (edits) + 1, rows (doors));
