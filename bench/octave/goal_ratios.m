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
  goals = goal_list(scale);
  if nargin < 3
    which = 1:numel(goals);
  end
  g = struct('what', {}, 'ratio', {}, 'goal', {}, 'atLeast', {}, 'ms', {}, 'index', {});
  for index = which(:)'
    c = goals(index);
    m = alternating_medians(c.calls(), reps);
    g(end+1) = struct('what', c.what, 'ratio', m(1) / m(2), 'goal', c.goal, 'atLeast', c.atLeast, ...
                      'ms', 1e3 * m, 'index', index);
  end
end

% Every goal, in order: what it compares, the goal and its sense, and calls,
% which makes the goal's data and returns its two timed calls (so that only
% the goals measured make theirs).
function goals = goal_list(scale)
  goals = struct('what', {}, 'calls', {}, 'goal', {}, 'atLeast', {});
  n = round(2e5 * scale);
  for rate = {0.5, 5, 20, 35.9, 36, 100, 1e4, 'mixed'}
    goals(end+1) = struct('what', sprintf('randp(double(r)) / poisdraw(r), rate %s, %d rates', label(rate{1}), n), ...
                          'calls', @() against_randp(rates(rate{1}, n)), 'goal', 2, 'atLeast', true);
  end
  n = round(1e6 * scale);
  for rate = [36, 100, 1e4]
    goals(end+1) = struct('what', sprintf('poisdraw(r) / randn(n,1,''single''), rate %g, n = %d', rate, n), ...
                          'calls', @() against_randn(rates(rate, n)), 'goal', 1.9, 'atLeast', false);
  end
  for rate = [0.5, 5, 20, 35.9]
    k = round((rate + 1) * n);
    goals(end+1) = struct('what', sprintf('poisdraw(r) / rand(round((rate+1)n),1,''single''), rate %g, n = %d', rate, n), ...
                          'calls', @() against_rand(rates(rate, n), k), 'goal', 2 + (rate == 0.5), 'atLeast', false);
  end
  N = round(1e6 * scale);
  cyl = struct('D', {5e-7, 1.25e-3}, 'name', {'rare exits', 'frequent exits'}, 'goal', {1.2, 1.4});
  for c = cyl
    goals(end+1) = struct('what', sprintf('dyewalk(%g, 1, 2, N, 1) / randn(3,N,''single''), %s, N = %d', c.D, c.name, N), ...
                          'calls', @() {@() dyewalk(c.D, 1, 2, N, 1), @() randn(3, N, 'single')}, ...
                          'goal', c.goal, 'atLeast', false);
  end
end

function calls = against_randp(L)
  Ld = double(L);
  calls = {@() randp(Ld), @() poisdraw(L)};
end

function calls = against_randn(L)
  n = numel(L);
  calls = {@() poisdraw(L), @() randn(n, 1, 'single')};
end

function calls = against_rand(L, k)
  calls = {@() poisdraw(L), @() rand(k, 1, 'single')};
end

% n single rates: all equal to rate, or uniform in [0, 100) for 'mixed'.
function L = rates(rate, n)
  if ischar(rate)
    L = single(100 * rand(n, 1));
  else
    L = single(rate * ones(n, 1));
  end
end

function s = label(rate)
  if ischar(rate)
    s = 'uniform in [0, 100)';
  else
    s = sprintf('%g', rate);
  end
end
