function result = export_example (folder)
  % EXPORT_EXAMPLE  A simulated smFRET measurement saved for other tools.
  %
  %   export_example             files in the current folder
  %   export_example (FOLDER)    files in FOLDER
  %   RESULT = export_example (...)  also returns the files' names
  %
  %   Simulates one second of two FRET species (velquor_simulate with
  %   counts and timestamps) and writes it twice:
  %   - smfret.hdf5, a Photon-HDF5 file (velquor_write_photon_hdf5): the
  %     photons of both channels as int64 timestamps of 1 ns with their
  %     detectors (0 donor, 1 acceptor), for the field's analysis tools;
  %   - smfret.mat, a MAT v7 file (velquor_save) with the whole result,
  %     counts, timestamps and metadata, for MATLAB, Octave and scipy.
  %   Then it reads the MAT file back with velquor_load and prints how to
  %   open both files elsewhere. Needs the toolbox and the MEX files on the
  %   path.
  if (nargin < 1 || isempty (folder))
    folder = pwd ();
  end
  prof = velquor_profile ('gaussian3d', 0.3, 0.9);
  low = velquor_species ('D', 30, 'Count', 2, 'Brightness', 2e5, 'Efficiency', 0.2);
  high = velquor_species ('D', 30, 'Count', 2, 'Brightness', 2e5, 'Efficiency', 0.65);
  ex = velquor_experiment ('Radius', 1.5, 'Length', 4, 'Step', 1e-5, 'Duration', 1, ...
                           'BinSteps', 10, 'Profile', prof, 'Species', [low, high], ...
                           'Background', [200 200]);
  S = velquor_simulate (ex, 'Seed', 2, 'Output', 'both');

  hdf5 = fullfile (folder, 'smfret.hdf5');
  mat = fullfile (folder, 'smfret.mat');
  velquor_write_photon_hdf5 (hdf5, S, 'Description', ...
                             'Simulated smFRET: two species at E = 0.2 and 0.65, one second');
  velquor_save (mat, S);
  back = velquor_load (mat);
  same = isequal (back.Timestamps, S.Timestamps) && isequal (back.Counts, S.Counts);

  photons = cellfun (@numel, S.Timestamps);
  printf ('export: %d donor and %d acceptor photons of one simulated second\n', photons);
  printf ('  Photon-HDF5: %s\n', hdf5);
  printf ('    in Python:  import h5py; f = h5py.File(''%s'')\n', hdf5);
  printf ('                t = f[''photon_data/timestamps''][:] * f[''photon_data/timestamps_specs/timestamps_unit''][()]\n');
  printf ('  MAT v7:      %s (read back by velquor_load: %s)\n', mat, ifelse_text (same, 'identical', 'DIFFERENT'));
  printf ('    in MATLAB:  S = load (''%s'');   in Python: scipy.io.loadmat (''%s'')\n', mat, mat);
  if (nargout > 0)   % typed at the prompt, the example prints its numbers only
    result = struct ('hdf5', hdf5, 'mat', mat, 'photons', photons, 'identical', same);
  end
end

function t = ifelse_text (condition, yes, no)
  t = no;
  if (condition)
    t = yes;
  end
end
