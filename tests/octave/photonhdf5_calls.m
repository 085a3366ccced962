function photonhdf5_calls (rounds)
  % Writes ROUNDS files with photonhdf5 (long compressed arrays, strings,
  % booleans, arrays of one, nested groups, root attributes, titles),
  % reads each back, runs its
  % refusals (test_photonhdf5) each round and clears it every third round.
  % Meant to run under valgrind's memcheck (tests/memcheck_octave.sh).
  file = [tempname() '.h5'];
  cut = [tempname() '.h5'];
  tree = struct ('description', 'memcheck', 'n', int64 (3), 'on', true, ...
                 'g', struct ('t', {{int64(1:20000)'}}, 'd', {{uint8([0 1])}}, ...
                              'one', {{false}}, 'x', [0.5; 1.5], 'h', struct ('s', '')));
  titles = {'/', 'root'; '/description', 'd'; '/n', 'n'; '/on', 'b'; '/g', 'g'; '/g/t', 't';
            '/g/d', 'd'; '/g/one', 'o'; '/g/x', 'x'; '/g/h', 'h'; '/g/h/s', 's'};
  for r = 1:rounds
    photonhdf5 (file, tree, struct ('format_name', 'Photon-HDF5', 'v', '0.5'));
    photonhdf5 (file, tree, struct ('format_name', 'Photon-HDF5', 'v', '0.5'), titles);
    [back, attributes] = photonhdf5 (file);
    assert (back.g.t, tree.g.t{1});
    assert (attributes.v, '0.5');
    % The refusals of reading: a file cut short, and one that is no HDF5.
    fid = fopen (file, 'r');
    bytes = fread (fid, Inf, 'uint8=>uint8');
    fclose (fid);
    for keep = [numel(bytes) * 0.6, 100]
      fid = fopen (cut, 'w');
      fwrite (fid, bytes(1:round (keep)));
      fclose (fid);
      try
        photonhdf5 (cut);
        error ('photonhdf5_calls: a cut file was read');
      catch err
        assert (any (strcmp (err.identifier, {'velquor:photonhdf5:damaged', 'velquor:photonhdf5:hdf5'})), err.message);
      end
    end
    evalc ('test_photonhdf5');
    if (mod (r, 3) == 0)
      clear photonhdf5;
    end
  end
  delete (file);
  delete (cut);
end
