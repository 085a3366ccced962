function velquor_seed (seed, index)
  % Ahead of the toolbox on the test server's path only: notes in
  % $HOME/streams.txt each stream the server is asked to seed, then seeds
  % it with the toolbox's own velquor_seed.
  fid = fopen (fullfile (getenv ('HOME'), 'streams.txt'), 'a');
  fprintf (fid, '%d\n', index);
  fclose (fid);
  here = fileparts (mfilename ('fullpath'));
  rmpath (here);
  unwind_protect
    velquor_seed (seed, index);
  unwind_protect_cleanup
    addpath (here);
  end_unwind_protect
end
