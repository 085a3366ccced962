% A guard against code-generation cliffs in the built MEX files: every speed
% goal of dyewalk and poisdraw (bench/octave/goal_ratios.m), measured as a
% ratio of two medians in this one run at a fifth of the goals' sizes, must
% stay within three times its goal. It times nothing absolute, so a slow
% machine passes; a several-fold slowdown of one path does not.
%
% A busy machine (a CI runner of two cores, its other tests, a neighbour on
% the same host) can stretch one call of a pair and not the other, for one
% measurement (CTest runs this alone, with freed memory kept in the
% process: see tests/CMakeLists.txt). A cliff is in the code and shows
% every time, so a ratio beyond its limit is measured again, up to four
% more times with more samples, and only a ratio beyond its limit in every
% measurement fails.
1;  % a script: the helpers below come first

function b = beyond (r)
  if (r.atLeast)
    b = r.ratio < r.goal / 3;
  else
    b = r.ratio > 3 * r.goal;
  end
end

function s = relation (r)
  if (r.atLeast)
    s = '>=';
  else
    s = '<=';
  end
end

g = goal_ratios (0.2, 5);
bad = {};
for r = g
  tries = 1;
  while (beyond (r) && tries < 5)
    printf ('%-85s %6.3g beyond its limit, measured again\n', r.what, r.ratio);
    r = goal_ratios (0.2, 9, r.index);
    tries++;
  end
  printf ('%-85s %6.3g (goal %s %g) [%.3g vs %.3g ms]\n', r.what, r.ratio, relation (r), r.goal, r.ms);
  if (beyond (r))
    bad{end+1} = sprintf ('%s: %.3g, goal %s %g, in %d measurements', ...
                          r.what, r.ratio, relation (r), r.goal, tries);
  end
end
if (! isempty (bad))
  error ('ratios beyond three times their goals:\n  %s', strjoin (bad, '\n  '));
end
