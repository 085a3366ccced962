% Every row of the accuracy table: the simulation agrees with theory
% within 4 standard errors, and the error is small enough for the row to
% be a check (Limit, relative to the theory).
rows = accuracy_rows ();
assert (numel (rows) > 0);
bad = {};
for r = rows
  printf ('%-24s %-40s %10.4g %10.4g +- %.2g (%+.1f)\n', r.Observable, r.Case, r.Simulated, ...
          r.Theory, r.Error, (r.Simulated - r.Theory) / r.Error);
  if (~ (abs (r.Simulated - r.Theory) <= 4 * r.Error && r.Error <= r.Limit * abs (r.Theory)))
    bad{end+1} = sprintf ('%s, %s (%s)', r.Observable, r.Case, r.Source);
  end
end
assert (isempty (bad), 'disagreement with theory: %s', strjoin (bad, '; '));
