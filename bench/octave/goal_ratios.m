function g = goal_ratios(scale, reps)
% g = goal_ratios(scale, reps)
% The speed goals of dyewalk and poisdraw (the MEX files on the path), each
% as a ratio of two medians measured in this run, the two calls alternating
% (alternating_medians). scale multiplies every size (1: the sizes of the
% goals; smaller for a quick look), reps is the number of timed samples.
% g is a struct array: what (text), ratio, goal, atLeast (true when the
% ratio must be at least the goal, false when at most), ms (the two
% medians, in the order of the ratio).
  g = struct('what', {}, 'ratio', {}, 'goal', {}, 'atLeast', {}, 'ms', {});
  n = round(2e5 * scale);
  for rate = {0.5, 5, 20, 35.9, 36, 100, 1e4, 'mixed'}
    [L, label] = rates(rate{1}, n);
    Ld = double(L);
    m = alternating_medians({@() randp(Ld), @() poisdraw(L)}, reps);
    g(end+1) = row(sprintf('randp(double(r)) / poisdraw(r), rate %s, %d rates', label, n), m, 2, true);
  end
  n = round(1e6 * scale);
  for rate = [36, 100, 1e4]
    L = rates(rate, n);
    m = alternating_medians({@() poisdraw(L), @() randn(n, 1, 'single')}, reps);
    g(end+1) = row(sprintf('poisdraw(r) / randn(n,1,''single''), rate %g, n = %d', rate, n), m, 1.9, false);
  end
  for rate = [0.5, 5, 20, 35.9]
    L = rates(rate, n);
    k = round((rate + 1) * n);
    m = alternating_medians({@() poisdraw(L), @() rand(k, 1, 'single')}, reps);
    g(end+1) = row(sprintf('poisdraw(r) / rand(round((rate+1)n),1,''single''), rate %g, n = %d', rate, n), ...
                   m, 2 + (rate == 0.5), false);
  end
  N = round(1e6 * scale);
  cyl = struct('D', {5e-7, 1.25e-3}, 'name', {'rare exits', 'frequent exits'}, 'goal', {1.2, 1.4});
  for c = cyl
    m = alternating_medians({@() dyewalk(c.D, 1, 2, N, 1), @() randn(3, N, 'single')}, reps);
    g(end+1) = row(sprintf('dyewalk(%g, 1, 2, N, 1) / randn(3,N,''single''), %s, N = %d', c.D, c.name, N), ...
                   m, c.goal, false);
  end
end

function r = row(what, m, goal, atLeast)
  r = struct('what', what, 'ratio', m(1) / m(2), 'goal', goal, 'atLeast', atLeast, 'ms', 1e3 * m);
end

% n single rates: all equal to rate, or uniform in [0, 100) for 'mixed'.
function [L, label] = rates(rate, n)
  if ischar(rate)
    L = single(100 * rand(n, 1));
    label = 'uniform in [0, 100)';
  else
    L = single(rate * ones(n, 1));
    label = sprintf('%g', rate);
  end
end
