function g = goal_ratios(scale, reps, which)
% g = goal_ratios(scale, reps, which)
% The speed goals of dyewalk and poisdraw (the MEX files on the path), each
% as a ratio of two medians measured in this run, the two calls alternating
% (alternating_medians). scale multiplies every size (1: the sizes of the
% goals; smaller for a quick look), reps is the number of timed samples.
% which (optional) lists the goals to measure by their place in the full
% list (default: all of them), so that one goal can be measured again.
% g is a struct array: what (text), ratio, goal, atLeast (true when the
% ratio must be at least the goal, false when at most), ms (the two
% medians, in the order of the ratio), index (the place in the full list).
  if nargin < 3
    which = 1:17;
  end
  g = struct('what', {}, 'ratio', {}, 'goal', {}, 'atLeast', {}, 'ms', {}, 'index', {});
  index = 0;
  n = round(2e5 * scale);
  for rate = {0.5, 5, 20, 35.9, 36, 100, 1e4, 'mixed'}
    index = index + 1;
    if any(which == index)
      [L, label] = rates(rate{1}, n);
      Ld = double(L);
      m = alternating_medians({@() randp(Ld), @() poisdraw(L)}, reps);
      g(end+1) = row(sprintf('randp(double(r)) / poisdraw(r), rate %s, %d rates', label, n), m, 2, true, index);
    end
  end
  n = round(1e6 * scale);
  for rate = [36, 100, 1e4]
    index = index + 1;
    if any(which == index)
      L = rates(rate, n);
      m = alternating_medians({@() poisdraw(L), @() randn(n, 1, 'single')}, reps);
      g(end+1) = row(sprintf('poisdraw(r) / randn(n,1,''single''), rate %g, n = %d', rate, n), m, 1.9, false, index);
    end
  end
  for rate = [0.5, 5, 20, 35.9]
    index = index + 1;
    if any(which == index)
      L = rates(rate, n);
      k = round((rate + 1) * n);
      m = alternating_medians({@() poisdraw(L), @() rand(k, 1, 'single')}, reps);
      g(end+1) = row(sprintf('poisdraw(r) / rand(round((rate+1)n),1,''single''), rate %g, n = %d', rate, n), ...
                     m, 2 + (rate == 0.5), false, index);
    end
  end
  N = round(1e6 * scale);
  cyl = struct('D', {5e-7, 1.25e-3}, 'name', {'rare exits', 'frequent exits'}, 'goal', {1.2, 1.4});
  for c = cyl
    index = index + 1;
    if any(which == index)
      m = alternating_medians({@() dyewalk(c.D, 1, 2, N, 1), @() randn(3, N, 'single')}, reps);
      g(end+1) = row(sprintf('dyewalk(%g, 1, 2, N, 1) / randn(3,N,''single''), %s, N = %d', c.D, c.name, N), ...
                     m, c.goal, false, index);
    end
  end
end

function r = row(what, m, goal, atLeast, index)
  r = struct('what', what, 'ratio', m(1) / m(2), 'goal', goal, 'atLeast', atLeast, 'ms', 1e3 * m, ...
             'index', index);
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
