function longrun_calls (n)
  % N small calls of each function (default 1e5), alternating the two and
  % clearing one of them after every pair, so that each is loaded, used and
  % released N/2 times: the process's resident memory stays flat. The first
  % tenth of the calls settles the process; the rest may not add to it.
  if (nargin < 1)
    n = 1e5;
  end
  settle = ceil (n / 10);
  tic;
  for i = 1:n
    if (i == settle)
      settled = vm_kb ('VmRSS');
    end
    p = dyewalk (1, 1, 2, 10, 1);
    c = poisdraw (single ([0.5 3 40 100]));
    if (mod (i, 2))
      clear dyewalk;
    else
      clear poisdraw;
    end
  end
  seconds = toc;
  final = vm_kb ('VmRSS');
  assert (size (p), [3 10]);
  assert (size (c), [1 4]);
  grown_kb = final - settled;
  printf ('calls: %d of each function with %d clears in %.1f s; resident memory %.1f MB after %d, %.1f MB after %d (%+d kB)\n', ...
          n, n, seconds, settled / 1024, settle, final / 1024, n, grown_kb);
  assert (grown_kb < 2048, 'resident memory grew by %d kB', grown_kb);
end
