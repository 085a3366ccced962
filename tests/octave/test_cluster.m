% velquor_simulate over a cluster of one server on loopback (started by
% tests/octave_cluster.sh, which sets SERVED, the folder with the copies of
% the toolbox and the MEX files that the server reads) gives the result of
% one process, bit for bit, counts and timestamps, with two FRET species
% and background in two channels; a spy on the server's path shows that
% the server walked every molecule.

1;
function conns = connect ()
  for attempt = 1:100               % the server may still be starting
    try
      conns = pconnect ({'localhost'}, struct ('use_tls', false));
      return;
    catch
      pause (0.2);
    end
  end
  error ('test_cluster: no server answered on loopback');
end

pkg load parallel
conns = connect ();
unwind_protect
  network_set (conns, 'nlocaljobs', 2);

  prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.3, 'Z0', 0.9);
  sp = [velquor_species('D', 100, 'Count', 3, 'Brightness', 4e5, 'Efficiency', 0.3), ...
        velquor_species('D', 300, 'Count', 4, 'Brightness', 2e5, 'Efficiency', 0.8)];
  ex = velquor_experiment ('Radius', 0.8, 'Length', 2, 'Step', 1e-5, 'Duration', 0.5, ...
                           'BinSteps', 10, 'Profile', prof, 'Species', sp, ...
                           'Background', [500 200]);
  run = @(varargin) velquor_simulate (ex, 'Seed', 11, 'Output', 'both', 'Progress', false, varargin{:});

  % The server's path has the spy of cluster_spy/ ahead of the toolbox.
  reval (sprintf ('addpath (''%s'', ''%s'', ''%s'');', fullfile (served, 'spy'), ...
                  fullfile (served, 'toolbox'), fullfile (served, 'mex')), conns(2:end));
  one = run ();
  cluster = run ('Cluster', conns);
  assert (isequal (cluster.Counts, one.Counts));
  assert (isequal (cluster.Timestamps, one.Timestamps));
  assert (isequal (cluster.Molecule, one.Molecule));
  % Every molecule, and only the molecules, walked on the server; the
  % client drew the background (stream 0).
  streams = sort (load (fullfile (served, 'home', 'streams.txt')));
  assert (streams(:)', 1:7);
  assert (sum (one.Counts(:)) > 1000 && all (sum (one.Counts) > 0));
  assert (cellfun (@numel, one.Timestamps), sum (one.Counts));
  assert (exist ('randn'), 5);
unwind_protect_cleanup
  sclose (conns);
end_unwind_protect
disp ('test_cluster: all passed');
