% Interrupts and kills of a simulation, in a child Octave of its own
% process group (as a terminal's Ctrl-C reaches the whole group):
% - one process with the progress bar (the native engine, in calls of
%   bounded work): the call ends within a second or two, and the bar ends
%   saying "interrupted";
% - with 'Workers', 2 inside a batch loop's try/catch: the interrupt ends
%   the child (no catch takes it), at once, and leaves no worker behind;
% - one of the workers killed: the call ends at once with
%   velquor:velquor_simulate:Workers, the other worker ended too;
% - the child killed (SIGKILL) while its workers compute: they end by
%   themselves within a second or so.
% The child's run (4 molecules x 6*10^8 steps) takes half a minute or
% more even on all cores, so that it is still running when the interrupt
% comes.  Everything it starts is killed at the end, however the test ends.
1;

function [pid, log] = start (folder, body)
  % A child Octave running BODY after the toolbox's path is set, in a
  % process group of its own; it creates the file 'ready' when it starts
  % to simulate.
  script = fullfile (folder, 'child.m');
  log = fullfile (folder, 'child.log');
  p = path ();
  save ('-v7', fullfile (folder, 'path.mat'), 'p');
  fid = fopen (script, 'w');
  fprintf (fid, ['load (''%s'');  path (p);\n' ...
                 'prof = velquor_profile (''Kind'', ''gaussian3d'', ''W0'', 0.3, ''Z0'', 0.9);\n' ...
                 'sp = velquor_species (''D'', 100, ''Count'', 4, ''Brightness'', 1e5);\n' ...
                 'ex = velquor_experiment (''Radius'', 1, ''Length'', 2, ''Step'', 1e-5, ' ...
                 '''Duration'', 6000, ''BinSteps'', 10, ''Profile'', prof, ''Species'', sp);\n' ...
                 'fclose (fopen (''%s'', ''w''));\n%s\n'], ...
           fullfile (folder, 'path.mat'), fullfile (folder, 'ready'), body);
  fclose (fid);
  ready = fullfile (folder, 'ready');
  if (isfile (ready))
    delete (ready);
  end
  octave = fullfile (OCTAVE_HOME (), 'bin', 'octave-cli');
  [~, out] = system (sprintf ('setsid "%s" --norc --quiet --no-history "%s" >"%s" 2>&1 & echo $!', ...
                              octave, script, log));
  pid = str2double (out);
  waited = tic ();
  while (! isfile (ready) && toc (waited) < 60)
    pause (0.05);
  end
  assert (isfile (ready), 'test_interrupts: the child did not start');
  pause (3);                          % well into the walks
end

function yes = running (pid)
  % Alive and not a zombie.
  try
    stat = fileread (sprintf ('/proc/%d/stat', pid));
  catch
    yes = false;
    return;
  end
  yes = isempty (regexp (stat, '^\d+ \([^)]*\) Z', 'once'));
end

function kids = children (pid)
  kids = zeros (1, 0);
  for f = glob (sprintf ('/proc/%d/task/*/children', pid))'
    kids = [kids, sscanf(fileread (f{1}), '%d')'];
  end
end

function t = until_ended (pids, limit)
  % Seconds until none of PIDS runs, or Inf past LIMIT.
  waited = tic ();
  while (any (arrayfun (@running, pids)))
    if (toc (waited) > limit)
      t = Inf;
      return;
    end
    pause (0.05);
  end
  t = toc (waited);
end

folder = tempname ();
mkdir (folder);
started = [];
unwind_protect
  % The progress bar of one process.
  [pid, log] = start (folder, 'velquor_simulate (ex, ''Seed'', 1, ''Progress'', true);');
  started(end+1) = pid;
  kill (-pid, 2);
  took = until_ended (pid, 30);
  assert (took < 2, 'one process: the interrupt took %g s to end the call', took);
  printf ('test_interrupts: one process ended %.2f s after the interrupt\n', took);
  text = fileread (log);
  assert (! isempty (regexp (text, '\] +\d+%  interrupted after \d+ s')), 'the bar: %s', text);
  assert (isempty (strfind (text, 'done in')), 'the bar: %s', text);

  % Workers, inside a batch loop that catches errors.
  [pid, log] = start (folder, sprintf (['for i = 1:3\n  try\n' ...
                               '    velquor_simulate (ex, ''Seed'', i, ''Workers'', 2, ''Progress'', false);\n' ...
                               '  catch err\n    disp (err.message);\n  end\n' ...
                               '  disp (''the loop went on'');\nend']));
  started(end+1) = pid;
  kids = children (pid);
  assert (numel (kids) >= 2, 'test_interrupts: no workers found');
  started = [started, kids];
  kill (-pid, 2);
  took = until_ended ([pid, kids], 30);
  text = fileread (log);
  assert (took < 5, 'workers: the interrupt took %g s to end them all: %s', took, text);
  assert (isempty (strfind (text, 'the loop went on')), 'workers: a catch took the interrupt: %s', text);

  % A worker killed: the call ends with a velquor: error, which a catch
  % may take, and the other worker is ended too.
  [pid, log] = start (folder, sprintf (['try\n' ...
                               '  velquor_simulate (ex, ''Seed'', 1, ''Workers'', 2, ''Progress'', false);\n' ...
                               'catch err\n  disp (err.identifier);\nend']));
  started(end+1) = pid;
  kids = children (pid);
  assert (numel (kids) >= 2, 'test_interrupts: no workers found');
  started = [started, kids];
  kill (kids(1), 9);
  took = until_ended ([pid, kids], 30);
  text = fileread (log);
  assert (took < 5, 'a killed worker: the call took %g s to end: %s', took, text);
  assert (! isempty (strfind (text, 'velquor:velquor_simulate:Workers')), 'a killed worker: %s', text);

  % The parent killed: its workers end by themselves.
  [pid, log] = start (folder, 'velquor_simulate (ex, ''Seed'', 1, ''Workers'', 2, ''Progress'', false);');
  started(end+1) = pid;
  kids = children (pid);
  assert (numel (kids) >= 2, 'test_interrupts: no workers found');
  started = [started, kids];
  kill (pid, 9);
  took = until_ended (kids, 30);
  assert (took < 5, 'workers of a killed parent computed on for %g s', took);
  printf ('test_interrupts: workers ended %.2f s after their parent was killed\n', took);
unwind_protect_cleanup
  for p = started
    if (running (p))
      kill (p, 9);
    end
  end
  confirm_recursive_rmdir (false, 'local');
  rmdir (folder, 's');
end_unwind_protect
disp ('test_interrupts: all passed');
