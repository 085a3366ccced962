function interrupted = stop_workers (grace)
  % Ends the parallel package's worker processes of this process at once
  % (busy ones too: the package's own stop waits for their work to end)
  % and reaps them, so that none is left computing or as a zombie, then
  % resets the package's count of them.  With GRACE (seconds) the workers
  % are first given that long to end by themselves, as they do on an
  % interrupt: Ctrl-C reaches the whole process group, but the parent's
  % wait for results turns it into an ordinary error.  INTERRUPTED is true
  % when a worker ended by itself.  The workers are the children that run
  % the package's worker loop (Linux's /proc; elsewhere only the package's
  % reset runs).
  if (nargin < 1)
    grace = 0;
  end
  pids = worker_processes ();
  waited = tic ();
  while (toc (waited) < grace && ~ all (arrayfun (@ended, pids)))
    pause (0.02);
  end
  for pid = pids
    kill (pid, 9);
  end
  interrupted = false;
  for pid = pids
    [~, status] = waitpid (pid);
    interrupted = interrupted || ~ WIFSIGNALED (status);
  end
  try
    % The package's reset writes a last word to each worker's pipe; the
    % workers are gone, so each write fails and prints its complaint,
    % which evalc keeps off the user's screen.
    evalc ('parcellfun_set_nproc (0);');
  catch
    % no worker was started, or the package is gone
  end
end

function pids = worker_processes ()
  pids = zeros (1, 0);
  list = glob (sprintf ('/proc/%d/task/*/children', getpid ()));
  for i = 1:numel (list)
    for pid = sscanf (fileread (list{i}), '%d')'
      try
        cmd = fileread (sprintf ('/proc/%d/cmdline', pid));
      catch
        continue;
      end
      % A worker that has ended is a zombie, whose command line is empty.
      if (ended (pid) || ~ isempty (strfind (cmd, '__rfeval_slave__')))
        pids(end+1) = pid;
      end
    end
  end
end

function z = ended (pid)
  try
    stat = fileread (sprintf ('/proc/%d/stat', pid));
  catch
    stat = '';
  end
  z = ~ isempty (regexp (stat, '^\d+ \(octave[^)]*\) Z', 'once'));
end
