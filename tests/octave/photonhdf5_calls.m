function photonhdf5_calls (rounds)
  % Writes ROUNDS files with photonhdf5 (long compressed arrays, strings,
  % booleans, arrays of one, nested groups, root attributes), runs its
  % refusals (test_photonhdf5) each round and clears it every third round.
  % Meant to run under valgrind's memcheck (tests/memcheck_octave.sh).
  file = [tempname() '.h5'];
  tree = struct ('description', 'memcheck', 'n', int64 (3), 'on', true, ...
                 'g', struct ('t', {{int64(1:20000)'}}, 'd', {{uint8([0 1])}}, ...
                              'one', {{false}}, 'x', [0.5; 1.5], 'h', struct ('s', '')));
  for r = 1:rounds
    photonhdf5 (file, tree, struct ('format_name', 'Photon-HDF5', 'v', '0.5'));
    evalc ('test_photonhdf5');
    if (mod (r, 3) == 0)
      clear photonhdf5;
    end
  end
  delete (file);
end
