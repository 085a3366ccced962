function alex_foreign (folder)
  % Sorts the photons of the us-ALEX and ns-ALEX files of write_foreign.py
  % into their four streams with velquor_alex, through the reader, and
  % checks the counts against the sorting done here in whole clock ticks
  % and TCSPC bins, as the format gives the periods: the phase
  % (ticks - alex_offset) mod alex_period, or the nanotime's bin, against
  % [start, stop) of alex_excitation_period1 (donor) and 2 (acceptor).
  % Photons on a period's first or last tick fall where whole numbers put them.
  for name = {'usalex', 'nsalex'}
    want = jsondecode (fileread (fullfile (folder, [name{1} '.json'])));
    S = velquor_read_photon_hdf5 (fullfile (folder, [name{1} '.hdf5']));
    expected = zeros (1, 4);
    for c = 1:2
      if (strcmp (name{1}, 'usalex'))
        ticks = round (want.timestamps{c} / want.unit);
        phase = mod (ticks - round (want.alex_offset / want.unit), round (want.alex_period / want.unit));
        window = round (want.periods / want.unit);
      else
        phase = round (want.nanotimes{c} / want.tcspc_unit);
        window = round (want.periods / want.tcspc_unit);
      end
      donor = in_window (phase, window(1, :));
      acceptor = in_window (phase, window(2, :)) & ! donor;
      if (c == 1)
        expected = expected + [nnz(donor), 0, 0, nnz(acceptor)];
      else
        expected = expected + [0, nnz(donor), nnz(acceptor), 0];
      end
    end
    % One burst of every photon: any window of two photons is above the threshold.
    B = velquor_alex (S, 'M', 2, 'Threshold', realmin, 'MinPhotons', 0);
    assert (numel (B.Start), 1);
    got = [B.DexDem, B.DexAem, B.AexAem, B.AexDem];
    assert (isequal (got, expected), '%s: streams [%s], expected [%s]', name{1}, num2str (got), num2str (expected));
    assert (sum (got) < numel (vertcat (S.Timestamps{:})));   % the switching times hold photons too
  end
  disp ('alex_foreign: all passed');
end

function in = in_window (x, w)
  if (w(1) <= w(2))
    in = x >= w(1) & x < w(2);
  else
    in = x >= w(1) | x < w(2);
  end
end
