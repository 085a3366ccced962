function progress_bar (arg)
  % A text progress bar with the time left: progress_bar (TOTAL) starts
  % it, progress_bar (N) adds N units of work done, progress_bar ([])
  % ends the line with the time taken, and progress_bar ('failed') or
  % progress_bar ('interrupted') ends it at the share reached, saying so.
  % Ending a bar that has ended does nothing, so a cleanup can always call
  % it.  A bar of no work stands at 0% until it ends.  Redrawn at most a
  % few times a second.
  persistent total done started shown
  if (isempty (arg) || ischar (arg))
    if (~ isempty (total))
      if (ischar (arg))
        fprintf ('\r%s\n', line_for (share (done, total), toc (started), arg));
      else
        fprintf ('\r%s\n', line_for (1, toc (started), ''));
      end
    end
    total = [];
    return;
  end
  if (isempty (total))
    total = arg;
    done = 0;
    started = tic ();
    shown = -Inf;
    return;
  end
  done = done + arg;
  t = toc (started);
  if (t - shown >= 0.25)
    shown = t;
    fprintf ('\r%s', line_for (share (done, total), t, ''));
    if (exist ('OCTAVE_VERSION', 'builtin'))
      fflush (stdout);
    end
  end
end

function f = share (done, total)
  f = 0;
  if (total > 0)
    f = done / total;
  end
end

function s = line_for (f, t, how)
  width = 30;
  f = min (f, 1);
  bar = repmat ('#', 1, round (f * width));
  if (~ isempty (how))
    left = sprintf ('%s after %.0f s', how, t);
  elseif (f >= 1)
    left = sprintf ('done in %.0f s', t);
  elseif (f > 0)
    left = sprintf ('%.0f s left', t * (1 - f) / f);
  else
    left = '';
  end
  s = sprintf ('[%-*s] %3.0f%%  %-16s', width, bar, 100 * f, left);
end
