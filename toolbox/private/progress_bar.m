function progress_bar (arg)
  % A text progress bar with the time left: progress_bar (TOTAL) starts
  % it, progress_bar (N) adds N units of work done, progress_bar ([])
  % ends the line.  Redrawn at most a few times a second.
  persistent total done started shown
  if (isempty (arg))
    if (~ isempty (total))
      fprintf ('\r%s\n', line_for (1, toc (started)));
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
    fprintf ('\r%s', line_for (done / total, t));
    if (exist ('OCTAVE_VERSION', 'builtin'))
      fflush (stdout);
    end
  end
end

function s = line_for (f, t)
  width = 30;
  bar = repmat ('#', 1, round (f * width));
  if (f >= 1)
    left = sprintf ('done in %.0f s', t);
  elseif (f > 0)
    left = sprintf ('%.0f s left', t * (1 - f) / f);
  else
    left = '';
  end
  s = sprintf ('[%-*s] %3.0f%%  %-16s', width, bar, 100 * f, left);
end
