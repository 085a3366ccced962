function write_cases (out)
  % Writes the Photon-HDF5 files that check_photon_hdf5.py reads back, and
  % beside each one what it must hold: <case>.txt (clock period, duration,
  % channels, description), <case>.ch<k>.f64 (channel k's photon times
  % in seconds, as given, raw little-endian doubles) and, where the case
  % has emitters, <case>.mol<k>.f64 (channel k's molecules, in the same
  % order), and where it has nanotimes, <case>.nt<k>.f64 (seconds).  The
  % .txt's fifth line is the measurement type.
  rand ('seed', 7);
  ex = struct ('Radius', 1, 'Length', 3, 'Step', 1e-5, 'Duration', 2, 'Background', [100 50], ...
               'Species', struct ('D', 50, 'Count', 3, 'Brightness', 1e5, 'Efficiency', 0.3));
  % Two channels, long enough for compressed chunks, with photons of both
  % channels on the same clock tick.
  donor = sort (2 * rand (20000, 1));
  acceptor = sort ([2 * rand(9000, 1); donor(1:1000)]);
  S = struct ('Timestamps', {{donor, acceptor}}, 'Experiment', ex, 'Seed', 5, ...
              'Version', '1.0.0', 'Date', '2026-12-24T01:00:00', 'Host', 'test');
  % The emitters: the three molecules and the background (0).
  S.Molecule = {floor(4 * rand (size (donor))), floor(4 * rand (size (acceptor)))};
  one (out, 'fret', S, 1e-9, '', {});
  % One channel, another clock, the caller's description and author.
  ex1 = ex;
  ex1.Background = 100;
  ex1.Species.Efficiency = [];
  S1 = struct ('Timestamps', {{sort(2 * rand(500, 1))}}, 'Experiment', ex1, 'Seed', 6, ...
               'Version', '1.0.0', 'Date', now (), 'Host', 'test');
  one (out, 'single', S1, 12.5e-9, 'one channel, 12.5 ns clock', {'Author', 'A. Tester'});
  % An acceptor that saw no photon at all.
  S.Timestamps{2} = zeros (0, 1);
  S.Molecule{2} = zeros (0, 1);
  one (out, 'empty', S, 1e-9, '', {});
  % A real simulation, when the simulator is on the path.
  if (exist ('velquor_simulate', 'file'))
    prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.3, 'Z0', 0.9);
    sp = velquor_species ('D', 100, 'Count', 2, 'Brightness', 2e5, 'Efficiency', 0.4);
    exs = velquor_experiment ('Radius', 0.8, 'Length', 2.5, 'Step', 1e-5, 'Duration', 0.2, ...
                              'Profile', prof, 'Species', sp, 'Background', [200 100]);
    Ss = velquor_simulate (exs, 'Seed', 3, 'Output', 'timestamps', 'Progress', false);
    one (out, 'simulated', Ss, 1e-9, '', {});
    % The lasers and detectors: PIE (smFRET-nsALEX), us-ALEX, and one
    % pulsed laser with one channel (generic, with nanotimes).
    life = {'D', 100, 'Count', 2, 'Brightness', 2e5, 'DonorLifetime', 4e-9, 'AcceptorLifetime', 3e-9};
    fret = velquor_species (life{:}, 'Efficiency', 0.4, 'AcceptorBrightness', 1e5);
    det = velquor_detectors ('Efficiency', [0.6 0.7], 'Leakage', 0.05, 'DeadTime', 20e-9, ...
                             'Afterpulsing', 0.01, 'DarkCounts', [300 200], 'Jitter', 30e-12);
    cases = {'nsalex', velquor_excitation('Kind', 'pulsed', 'RepetitionRate', 40e6, 'IRF', 1e-10, ...
                                          'IRFOffset', 1e-9, 'Alternation', 'PIE', 'DirectExcitation', 0.05, ...
                                          'Wavelengths', [532e-9 635e-9]), fret, det;
             'usalex', velquor_excitation('Alternation', 'usALEX', 'Periods', [60e-6 40e-6]), fret, det;
             'lifetime', velquor_excitation('Kind', 'pulsed', 'RepetitionRate', 20e6, 'IRF', 2e-10, ...
                                            'IRFOffset', 2e-9), velquor_species(life{:}), ...
             velquor_detectors('Channels', 1, 'DarkCounts', 100)};
    for k = 1:rows (cases)
      [name, exc, sp, d] = cases{k, :};
      bg = [200 100](1:d.Channels);
      exs = velquor_experiment ('Radius', 0.8, 'Length', 2.5, 'Step', 1e-5, 'Duration', 0.2, ...
                                'Profile', prof, 'Species', sp, 'Background', bg, ...
                                'Excitation', exc, 'Detectors', d);
      one (out, name, velquor_simulate (exs, 'Seed', 4, 'Output', 'timestamps'), 1e-9, '', {});
    end
    % The PIE example's measurement, shortened.
    addpath (fullfile (fileparts (mfilename ('fullpath')), '..', '..', 'examples'));
    evalc ('r = velquor_example_pie (1, '''', '''');');
    one (out, 'pie_example', r.S, 1e-9, '', {});
  end
end

function one (out, name, S, unit, description, extra)
  file = fullfile (out, [name '.hdf5']);
  velquor_write_photon_hdf5 (file, S, 'TimestampsUnit', unit, 'Description', description, extra{:});
  if (isempty (description))
    description = '-';
  end
  fid = fopen (fullfile (out, [name '.txt']), 'w');
  kind = 'smFRET';
  if (numel (S.Timestamps) == 1)
    kind = 'generic';
  end
  if (isfield (S, 'MeasurementType'))
    kind = S.MeasurementType;
  end
  fprintf (fid, '%.17g\n%.17g\n%d\n%s\n%s\n', unit, S.Experiment.Duration, numel (S.Timestamps), ...
           description, kind);
  fclose (fid);
  for c = 1:numel (S.Timestamps)
    fid = fopen (fullfile (out, sprintf ('%s.ch%d.f64', name, c - 1)), 'w');
    fwrite (fid, double (S.Timestamps{c}), 'double', 0, 'ieee-le');
    fclose (fid);
    if (isfield (S, 'Nanotimes'))
      fid = fopen (fullfile (out, sprintf ('%s.nt%d.f64', name, c - 1)), 'w');
      fwrite (fid, double (S.Nanotimes{c}), 'double', 0, 'ieee-le');
      fclose (fid);
    end
    if (isfield (S, 'Molecule'))
      fid = fopen (fullfile (out, sprintf ('%s.mol%d.f64', name, c - 1)), 'w');
      fwrite (fid, double (S.Molecule{c}), 'double', 0, 'ieee-le');
      fclose (fid);
    end
  end
end
