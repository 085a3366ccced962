function read_foreign (folder)
  % Reads the files of write_foreign.py with velquor_read_photon_hdf5 and
  % checks each against its <case>.json: the photons of each channel, the
  % nanotimes, the alternation, the duration; and that every malformed file
  % is refused with its identifier, naming no other error.
  for name = {'smfret', 'usalex', 'nsalex', 'generic03'}
    want = jsondecode (fileread (fullfile (folder, [name{1} '.json'])));
    S = velquor_read_photon_hdf5 (fullfile (folder, [name{1} '.hdf5']));
    assert (S.MeasurementType, want.type);
    assert (S.Version, want.version);
    % (jsondecode may read a number one unit in the last place off.)
    assert ([S.TimestampsUnit, S.Duration, S.Experiment.Duration], [want.unit, want.duration, want.duration], -4 * eps);
    times = cells (want.timestamps);
    assert (numel (S.Timestamps) == numel (times), '%s: %d channels', name{1}, numel (S.Timestamps));
    for c = 1:numel (times)
      t = S.Timestamps{c};
      assert (iscolumn (t) && issorted (t), '%s: channel %d not a sorted column', name{1}, c);
      assert (t, times{c}, -4 * eps);
    end
    if (isfield (want, 'nanotimes'))
      nano = cells (want.nanotimes);
      for c = 1:numel (nano)
        assert (S.Nanotimes{c}, nano{c}, -4 * eps);
      end
      assert ([S.TcspcUnit, S.TcspcBins], [want.tcspc_unit, want.tcspc_bins], -4 * eps);
    else
      assert (! isfield (S, 'Nanotimes'));
    end
    if (isfield (want, 'periods'))
      assert (S.ExcitationPeriods, want.periods, -4 * eps);
    end
    if (isfield (want, 'alex_period'))
      assert ([S.AlexPeriod, S.AlexOffset], [want.alex_period, want.alex_offset], -4 * eps);
    end
    if (isfield (want, 'rate'))
      assert (S.LaserRepetitionRate, want.rate, -4 * eps);
    end
    if (isfield (want, 'alternated'))
      assert (S.Setup.excitation_alternated, want.alternated(:));   % PyTables' booleans
    end
    % The analysis runs on what was read.
    if (numel (S.Timestamps) == 2)
      B = velquor_bursts (S);
      assert (isstruct (B));
    end
    printf ('%s: %d photons in %d channel(s) read\n', name{1}, sum (cellfun (@numel, S.Timestamps)), numel (times));
  end

  cases = jsondecode (fileread (fullfile (folder, 'malformed.json')));
  for name = fieldnames (cases)'
    try
      velquor_read_photon_hdf5 (fullfile (folder, [name{1} '.hdf5']));
      error ('read_foreign: %s was accepted', name{1});
    catch err
      want = ['velquor:velquor_read_photon_hdf5:' cases.(name{1})];
      assert (strcmp (err.identifier, want), '%s: %s (%s), %s expected', name{1}, err.identifier, ...
              err.message, want);
      printf ('%s: refused, %s\n', name{1}, err.message);
    end
  end
end

% JSON's lists of lists as a cell of columns: jsondecode makes a matrix,
% one row per list, of lists of one length, and a cell of others.
function c = cells (v)
  if (! iscell (v))
    v = num2cell (v, 2);
  end
  c = cellfun (@(x) x(:), v(:)', 'UniformOutput', false);
end
