function varargout = cluster_map (conns, fun, groups, timeout, caller, fold)
  % FUN of each of GROUPS on the servers of the connections CONNS, each
  % server given as many groups at a time as it has local jobs (run with
  % parcellfun there): each output a column cell, one element per group.
  % With FOLD, a function of two values, the first output is instead the
  % fold of its values as they arrive (FOLD ([], first value), and so on),
  % and each answer is let go once folded: memory then holds the fold and
  % one server's answer, not every group's value.
  % Unlike netcellfun it never waits without end: a server whose
  % connection closes (it died) ends the call at once, and when no busy
  % server has answered for TIMEOUT seconds the call ends too, both with
  % velquor:<caller>:Cluster.  The connections are closed then, as
  % netcellfun closes them on a failure, since a server may still be
  % sending.
  id = sprintf ('velquor:%s:Cluster', caller);
  info = network_get_info (conns);
  servers = find (~ [info.local_machine]);
  if (isempty (servers))
    error (id, '%s: the connections hold no server', caller);
  end
  % A server's local jobs: as configured, or one per processor.
  local = [info(servers).nlocaljobs];
  local(local == 0) = [info(servers(local == 0)).nproc];
  local = max (1, local);
  n = numel (groups);
  nout = max (1, nargout);
  if (nargin < 6)
    fold = [];
  end
  varargout = repmat ({cell(n, 1)}, 1, nout);
  if (~ isempty (fold))
    varargout{1} = [];
  end
  next = 1;
  busy = cell (1, numel (conns));        % the groups each server works on
  ok = false;
  unwind_protect
    while (next <= n || any (~ cellfun (@isempty, busy)))
      for s = servers
        if (isempty (busy{s}) && next <= n)
          take = next:min (n, next + local(servers == s) - 1);
          next = take(end) + 1;
          % Only functions a server has: the package's and the builtins.
          if (numel (take) > 1)
            job = @(gs) parcellfun (numel (gs), fun, gs, 'UniformOutput', false);
          else
            job = @(gs) cellfun (fun, gs, 'UniformOutput', false);
          end
          try
            rfeval (job, groups(take), nout, [], conns(s));
          catch err
            error (id, '%s: server %s refused the work (%s)', caller, info(s).peername, err.message);
          end
          busy{s} = take;
        end
      end
      try
        ready = select_sockets (conns, select_wait (timeout));
      catch err
        error (id, '%s: a server closed its connection (%s)', caller, err.message);
      end
      ready = ready(ismember (ready, servers));
      if (isempty (ready))
        late = servers(~ cellfun (@isempty, busy(servers)));
        error (id, '%s: no answer from server %s within the ''Timeout'' of %g s', ...
               caller, strjoin ({info(late).peername}, ', '), timeout);
      end
      for s = ready(:)'
        try
          res = precv (conns(s));
        catch err
          error (id, '%s: server %s closed its connection (%s)', caller, info(s).peername, err.message);
        end
        for k = 1:nout
          if (k == 1 && ~ isempty (fold))
            for i = 1:numel (res{1})
              varargout{1} = fold (varargout{1}, res{1}{i});
              res{1}{i} = [];
            end
          else
            varargout{k}(busy{s}) = res{k};
          end
        end
        res = [];
        busy{s} = [];
      end
    end
    ok = true;
  unwind_protect_cleanup
    if (~ ok)
      try
        sclose (conns);
      catch
      end
    end
  end_unwind_protect
end


function t = select_wait (t)
  if (isinf (t))
    t = -1;                    % select_sockets's wait without end
  end
end
