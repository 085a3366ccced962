% The toolbox's files are written whole or not at all (velquor_save and
% velquor_write_photon_hdf5):
% - on a full disk (a tmpfs of 1 MB, mounted here; skipped with a message
%   where mount is not allowed) a write fails with a velquor: error and
%   leaves the file that was there, byte for byte, and nothing else; so
%   does a write to a disk already full;
% - a writer killed (SIGKILL) at several moments of its write (fractions of
%   its time, and as soon as its temporary file appears) leaves at the
%   file's name either the old file or the new one, whole.
% Run with the toolbox and the MEX files on the path; it mounts, starts and
% kills only what it made, and cleans up however it ends.
1;

function S = result (duration, rate)
  % A result whose file size follows the background's photons (random
  % times, which do not compress): about 8 bytes a photon.
  dark = velquor_species ('D', 1, 'Count', 1, 'Brightness', 0);
  ex = velquor_experiment ('Radius', 1, 'Length', 1, 'Step', 1e-5, 'Duration', duration, ...
                           'BinSteps', 10, 'Profile', velquor_profile ('Kind', 'gaussian2d', 'W0', 1), ...
                           'Species', dark, 'Background', rate);
  S = velquor_simulate (ex, 'Seed', 1, 'Output', 'both', 'Progress', false);
end

function b = bytes (file)
  fid = fopen (file, 'r');
  b = fread (fid, Inf, '*uint8');
  fclose (fid);
end

function names = others (folder, keep)
  names = setdiff ({dir(folder).name}, [{'.', '..'}, keep]);
end

function expect_write_error (write, file, id)
  try
    write ();
  catch err
    assert (strcmp (err.identifier, id), 'expected %s, got %s: %s', id, err.identifier, err.message);
    return;
  end
  error ('test_file_writes: a write to a full disk reported success (%s)', file);
end

function full_disk (small, big)
  folder = tempname ();
  mkdir (folder);
  [status, text] = system (sprintf ('mount -t tmpfs -o size=1m velquor-full "%s" 2>&1', folder));
  if (status ~= 0)
    rmdir (folder);
    printf ('test_file_writes: full disk skipped (mount is not allowed here: %s)\n', strtrim (text));
    return;
  end
  unwind_protect
    writers = {'velquor_save', @velquor_save, '.mat';
               'velquor_write_photon_hdf5', @velquor_write_photon_hdf5, '.hdf5'};
    for w = 1:rows (writers)
      [me, write, ext] = writers{w, :};
      id = ['velquor:' me ':file'];
      file = fullfile (folder, ['old' ext]);
      write (file, small);
      before = bytes (file);
      % Too big for the disk: the old file stays, and no temporary one.
      expect_write_error (@() write (file, big), file, id);
      assert (isequal (bytes (file), before), '%s: the old file changed', me);
      assert (isempty (others (folder, {['old' ext]})), '%s: a file was left', me);
      % A new name on a disk that cannot hold it: no file at all.
      expect_write_error (@() write (fullfile (folder, ['new' ext]), big), file, id);
      assert (isempty (others (folder, {['old' ext]})), '%s: a file was left', me);
      % A disk already full: the same.
      system (sprintf ('dd if=/dev/zero of="%s" bs=64k 2>/dev/null', fullfile (folder, 'filler')));
      expect_write_error (@() write (file, small), file, id);
      assert (isequal (bytes (file), before), '%s: the old file changed', me);
      expect_write_error (@() write (fullfile (folder, ['new' ext]), small), file, id);
      assert (isempty (others (folder, {['old' ext], 'filler'})), '%s: a file was left', me);
      if (strcmp (ext, '.hdf5'))
        exit_is_clean (folder, fullfile (folder, ['new' ext]), small);
      end
      delete (fullfile (folder, 'filler'));
      delete (file);
    end
  unwind_protect_cleanup
    system (sprintf ('umount "%s"', folder));
    rmdir (folder);
  end_unwind_protect
  printf ('test_file_writes: full disk: both writers failed cleanly\n');
end

function exit_is_clean (folder, file, S)
  % A child Octave whose Photon-HDF5 write fails on the full disk FOLDER
  % exits cleanly: the HDF5 library has no file left that it cannot close
  % (it used to print "infinite loop closing library" at exit).
  inputs = [tempname() '.mat'];
  velquor_save (inputs, S);
  p = path ();
  paths = [tempname() '.mat'];
  save ('-v7', paths, 'p');
  code = sprintf (['load (''%s'');  path (p);  S = velquor_load (''%s'');  ' ...
                   'try, velquor_write_photon_hdf5 (''%s'', S); catch err, disp (err.identifier); end'], ...
                  paths, inputs, file);
  octave = fullfile (OCTAVE_HOME (), 'bin', 'octave-cli');
  [~, text] = system (sprintf ('"%s" --norc --quiet --no-history --eval "%s" 2>&1', octave, code));
  delete (inputs);
  delete (paths);
  assert (! isempty (strfind (text, 'velquor:velquor_write_photon_hdf5:file')), text);
  assert (isempty (strfind (text, 'HDF5')), 'the HDF5 library at exit: %s', text);
end

function kills (small, big)
  % A child Octave writes BIG over a file that holds SMALL and is killed
  % at fractions of a write's duration, measured here first.
  folder = tempname ();
  mkdir (folder);
  octave = fullfile (OCTAVE_HOME (), 'bin', 'octave-cli');
  unwind_protect
    velquor_save (fullfile (folder, 'inputs.mat'), big);
    p = path ();
    save ('-v7', fullfile (folder, 'path.mat'), 'p');
    writers = {'velquor_save', @velquor_save, '.mat', @(f) velquor_load (f).Counts;
               'velquor_write_photon_hdf5', @velquor_write_photon_hdf5, '.hdf5', @hdf5_photons};
    for w = 1:rows (writers)
      [me, write, ext, content] = writers{w, :};
      file = fullfile (folder, ['target' ext]);
      write (file, big);
      new = content (file);
      tic ();
      write (file, big);
      took = toc ();
      write (file, small);
      old = content (file);
      child = fullfile (folder, 'child.m');
      fid = fopen (child, 'w');
      fprintf (fid, ['load (''%s'');  path (p);  big = velquor_load (''%s'');\n' ...
                     'fclose (fopen (''%s'', ''w''));\n%s (''%s'', big);\n'], ...
               fullfile (folder, 'path.mat'), fullfile (folder, 'inputs.mat'), ...
               fullfile (folder, 'ready'), me, file);
      fclose (fid);
      mid = 0;
      % At fractions of a write's time, and three times as soon as the
      % temporary file is seen (the Photon-HDF5 writer builds its file in
      % memory and writes it in one go, late in the call).
      moments = [num2cell([0.05 0.2 0.35 0.5 0.65 0.8 0.95 1.1]), {'seen', 'seen', 'seen'}];
      for mo = moments
        f = mo{1};
        ready = fullfile (folder, 'ready');
        if (isfile (ready))
          delete (ready);
        end
        pid = system (sprintf ('exec "%s" --norc --quiet --no-history "%s" >/dev/null 2>&1', ...
                               octave, child), false, 'async');
        started = tic ();
        while (! isfile (ready) && toc (started) < 120)
          pause (0.01);
        end
        assert (isfile (ready), 'test_file_writes: the child did not start');
        if (ischar (f))
          at = 'when its temporary file appeared';
          while (isempty (glob (fullfile (folder, ['.target' ext '.*']))) && toc (started) < 120)
          end
        else
          at = sprintf ('at %.0f%% of a write', 100 * f);
          pause (f * took);
        end
        kill (pid, 9);
        waitpid (pid);
        temporary = others (folder, {['target' ext], 'inputs.mat', 'path.mat', 'child.m', 'ready'});
        mid = mid + ! isempty (temporary);
        for t = temporary
          delete (fullfile (folder, t{1}));
        end
        try
          got = content (file);
        catch err
          error ('%s killed %s: the file is unreadable (%s)', me, at, err.message);
        end
        assert (isequal (got, old) || isequal (got, new), ...
                '%s killed %s: the file is neither the old nor the new one', me, at);
        write (file, small);
      end
      % The kills must have hit writes under way, not only their ends.
      assert (mid >= 2, '%s: only %d of %d kills fell within a write', me, mid, numel (moments));
      printf ('test_file_writes: %s killed %d times (%d within a write): each time a whole file\n', ...
              me, numel (moments), mid);
      delete (file);
    end
  unwind_protect_cleanup
    confirm_recursive_rmdir (false, 'local');
    rmdir (folder, 's');
  end_unwind_protect
end

function n = hdf5_photons (file)
  % The number of photons and the last timestamp, read with h5py: an
  % unreadable file is an error.
  [status, text] = system (sprintf (['/usr/bin/python3 -c "import h5py, sys; ' ...
    't = h5py.File (sys.argv[1])[\\"photon_data/timestamps\\"][:]; print (len (t), t.sum ())" "%s" 2>&1'], file));
  assert (status == 0, 'unreadable HDF5 file: %s', text);
  n = text;
end

small = result (0.01, 1e3);
big = result (1, 1e6);             % 6 MB as MAT, 2 MB as Photon-HDF5
full_disk (small, big);
huge = result (1, 4e6);            % 22 MB as MAT, 6 MB as Photon-HDF5
kills (small, huge);
disp ('test_file_writes: all passed');
