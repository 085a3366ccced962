% A guard against code-generation cliffs in the built MEX files: every speed
% goal of dyewalk and poisdraw (bench/octave/goal_ratios.m), measured as a
% ratio of two medians in this one run at a fifth of the goals' sizes, must
% stay within three times its goal. It times nothing absolute, so a slow or
% busy machine passes; a several-fold slowdown of one path does not.
g = goal_ratios (0.2, 5);
bad = {};
for r = g
  if (r.atLeast)
    ok = r.ratio >= r.goal / 3;
    rel = '>=';
  else
    ok = r.ratio <= 3 * r.goal;
    rel = '<=';
  end
  printf ('%-85s %6.3g (goal %s %g) [%.3g vs %.3g ms]\n', r.what, r.ratio, rel, r.goal, r.ms);
  if (! ok)
    bad{end+1} = sprintf ('%s: %.3g, goal %s %g', r.what, r.ratio, rel, r.goal);
  end
end
if (! isempty (bad))
  error ('ratios beyond three times their goals:\n  %s', strjoin (bad, '\n  '));
end
