% velquor_simulate over a cluster of one server on loopback (started by
% tests/octave_cluster.sh, which sets SERVED, the folder with the copies of
% the toolbox and the MEX files that the server reads) gives the result of
% one process, bit for bit, counts and timestamps, with two FRET species
% and background in two channels, on both engines; a spy on the server's path shows that
% the server walked every molecule.  An error on the server reaches the
% caller with its identifier and message; a hung server ends the call
% after the 'Timeout', and a dead one (SIGKILL to its process group,
% SERVER) at once, both with velquor:velquor_simulate:Cluster.  The client
% holds the sum of the counts and one server's answer, not every group's.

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

function err = run_error (ex, conns, varargin)
  try
    velquor_simulate (ex, 'Seed', 1, 'Cluster', conns, 'Progress', false, varargin{:});
    error ('test_cluster: the run ended well');
  catch err
  end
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
  one = run ('Engine', 'host');
  cluster = run ('Cluster', conns, 'Engine', 'host');
  assert (isequal (cluster.Counts, one.Counts));
  assert (isequal (cluster.Timestamps, one.Timestamps));
  assert (isequal (cluster.Molecule, one.Molecule));
  % Every molecule walked on the server, and the background (stream 0)
  % was drawn there too, each once.
  streams = sort (load (fullfile (served, 'home', 'streams.txt')));
  assert (streams(:)', 0:7);
  assert (sum (one.Counts(:)) > 1000 && all (sum (one.Counts) > 0));
  assert (cellfun (@numel, one.Timestamps), sum (one.Counts));
  assert (exist ('randn'), 5);
  % The native engine: the same bits on the cluster (its processes x
  % threads) as in one process on one thread.
  one = run ('Threads', 1);
  cluster = run ('Cluster', conns);
  assert (isequal (cluster.Counts, one.Counts));
  assert (isequal (cluster.Timestamps, one.Timestamps));
  assert (isequal (cluster.Molecule, one.Molecule));
  assert (sum (one.Counts(:)) > 1000 && all (sum (one.Counts) > 0));

  % An error on the server, with its identifier and message.
  bad = ex;
  bad.Profile = velquor_profile ('Kind', 'custom', 'Function', @(x, y, z) error ('user:psf', 'PSF file vanished'));
  try
    velquor_simulate (bad, 'Seed', 1, 'Cluster', conns);
    error ('test_cluster: accepted');
  catch err
    assert (err.identifier, 'user:psf');
    assert (err.message, 'PSF file vanished');
  end

  % Memory: the counts are added as the answers come, so the client holds
  % one server's answer (L = 2 local jobs), the sum and the next sum: L+2
  % results of 153 MB for four groups (three molecules and the
  % background), and 64 MB; keeping every group's counts until all had
  % come took 5.
  big = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-6, 'Duration', 20, 'Profile', prof, ...
                            'Species', velquor_species ('D', 100, 'Count', 3, 'Brightness', 1e4), ...
                            'Background', 100);
  result = 8 * big.Steps / 1024;                  % kB
  fid = fopen ('/proc/self/clear_refs', 'w');
  fputs (fid, '5');
  fclose (fid);
  before = vm_kb ('VmRSS');
  out = velquor_simulate (big, 'Seed', 1, 'Cluster', conns, 'Progress', false);
  grown = vm_kb ('VmHWM') - before;
  clear out;
  printf ('test_cluster: a result of %.0f MB, the peak grew by %.2f results\n', result / 1024, grown / result);
  assert (grown < 4 * result + 64 * 1024, 'the cluster: the peak grew by %.2f results', grown / result);

  % A server that hangs (its profile sleeps) ends the call after the
  % 'Timeout'; one that dies (its process group killed 2 s into a long
  % run) at once.
  hang = ex;
  hang.Profile = velquor_profile ('Kind', 'custom', 'Function', @(x, y, z) 0 * x + 0 * system ('sleep 30'));
  started = tic ();
  err = run_error (hang, conns, 'Timeout', 3);
  hung = toc (started);
  assert (strcmp (err.identifier, 'velquor:velquor_simulate:Cluster'), '%s: %s', err.identifier, err.message);
  assert (! isempty (strfind (err.message, 'within the ''Timeout'' of 3 s')), err.message);
  assert (hung < 3 + 5, 'a hung server held the call %g s', hung);
  conns = connect ();
  network_set (conns, 'nlocaljobs', 2);
  reval (sprintf ('addpath (''%s'', ''%s'');', fullfile (served, 'toolbox'), fullfile (served, 'mex')), conns(2:end));
  long = ex;
  long.Duration = 200;
  long.Background = [0 0];
  system (sprintf ('(sleep 2; kill -KILL -%d) >/dev/null 2>&1 &', server));
  started = tic ();
  err = run_error (long, conns);
  took = toc (started);
  assert (strcmp (err.identifier, 'velquor:velquor_simulate:Cluster'), '%s: %s', err.identifier, err.message);
  assert (! isempty (strfind (err.message, 'closed its connection')), err.message);
  assert (took < 2 + 5, 'a dead server held the call %g s', took);
  printf ('test_cluster: a hung server ended the call after %.1f s, a dead one after %.1f s\n', ...
          hung, took);
unwind_protect_cleanup
  try
    sclose (conns);
  catch
  end
end_unwind_protect
disp ('test_cluster: all passed');
