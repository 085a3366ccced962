function run_benchmarks(mexdir, cppjson, memjson, outfile)
% run_benchmarks(mexdir, cppjson, memjson, outfile)
% Times dyewalk and poisdraw (the MEX files in mexdir) in this Octave
% process: the speed goals against randp, rand and randn (goal_ratios), the
% Octave-language walk, and reads the C++ results (Google Benchmark JSON,
% medians of repetitions) and the peak-memory record. Writes the machine's
% section of docs/performance.md (markdown) to outfile and prints it. Every
% ratio divides two medians measured in this run, the two calls alternating.
  addpath(mexdir);
  addpath(fileparts(mfilename('fullpath')));
  rand('state', 1);
  randn('state', 2);

  goals = goal_ratios(1, 11);

  rows = {};
  % Cylinders R = 1, H = 2; sigma = 1e-3 is left rarely, sigma = 0.05 on
  % about one step in ten (re-entries land on the surface, and leave again).
  cyl = struct('name', {'rare exits', '1 in 10 exits'}, 'D', {5e-7, 1.25e-3});
  for c = 1:2
    D = cyl(c).D;
    for N = [1e6, 100]
      [reps, inner] = plan(N);
      reps = min(reps, 3);
      m = alternating_medians({@() dyewalk_reference(D, 1, 2, N, 1), @() dyewalk(D, 1, 2, N, 1)}, reps, inner);
      rows(end+1, :) = {'2', sprintf('Octave-language walk / dyewalk, %s', cyl(c).name), ...
                        size_text(N, 'steps'), m(1) / m(2), '(speed-up)', [], m};
    end
  end
  shares = [exit_share(dyewalk(cyl(1).D, 1, 2, 1e6, 1), 1, 2), exit_share(dyewalk(cyl(2).D, 1, 2, 1e6, 1), 1, 2)];

  mem = jsondecode(fileread(memjson));
  rows(end+1, :) = {'5', 'peak memory added by a dyewalk call / 12*N output bytes', size_text(mem.N, 'steps'), ...
                    mem.dyewalk_peak_bytes / mem.output_bytes, '1 (no copy)', [], []};
  rows(end+1, :) = {'5', 'peak memory added by randn(3,N,''single'') alone / 12*N', size_text(mem.N, 'steps'), ...
                    mem.randn_peak_bytes / mem.output_bytes, '', [], []};

  [cpp, med] = cpp_rows(cppjson);
  rows = [rows; cpp];
  text = [goal_table(goals, shares), sprintf('\n'), cpp_vs_mex(goals, med), sprintf('\n'), format_table(rows)];
  printf('%s', text);
  fid = fopen(outfile, 'w');
  fputs(fid, text);
  fclose(fid);
end

% The goals, side by side with the host's generators.
function text = goal_table(goals, shares)
  text = sprintf(['| case | times (ms) | ratio | goal | met |\n|---|---|---|---|---|\n']);
  for g = goals
    if g.atLeast
      rel = '>=';
      met = g.ratio >= g.goal;
    else
      rel = '<=';
      met = g.ratio <= g.goal;
    end
    text = [text, sprintf('| %s | %.4g vs %.4g | %.3g | %s %g | %s |\n', ...
                          strrep(g.what, '|', '\|'), g.ms, g.ratio, rel, g.goal, ifelse(met, 'yes', '**no**'))];
  end
  text = [text, sprintf(['\nExits per step in the two dyewalk cases: %.3g (rare), %.3g (frequent), ', ...
                         'counted from the output.\n'], shares)];
end

function s = ifelse(c, a, b)
  if c
    s = a;
  else
    s = b;
  end
end

% Per element, what the MEX file adds to the host generator calls it makes
% against what the C++ benchmark measures for the same code with preloaded
% pools. The pools' calls are priced at the run's own rand(65536,1,'single')
% and randn(65536,1,'single') per sample, times the samples the rates take
% on average ((rate + 1) uniforms below 36, one normal from 36); dyewalk's
% one randn(3,N,'single') is the other half of its ratio. Where the two
% differ by more than a factor 1.5 the MEX file does not run as the
% benchmark does.
function text = cpp_vs_mex(goals, med)
  pooled = alternating_medians({@() rand(65536, 1, 'single'), @() randn(65536, 1, 'single')}, 9, 20) / 65536;
  text = sprintf(['| code | MEX file, ns per element beyond the host''s generators | C++ benchmark, ns per element | agree |\n', ...
                  '|---|---|---|---|\n']);
  cases = {'rate 0.5, n', 'BM_PoissonSample_rate_0_5', 1.5 * pooled(1); ...
           'rate 5, n', 'BM_PoissonSample_rate_5', 6 * pooled(1); ...
           'rate 20, n', 'BM_PoissonSample_rate_20', 21 * pooled(1); ...
           'rate 35.9, n', 'BM_PoissonSample_rate_35_9', 36.9 * pooled(1); ...
           'rate 36, n', 'BM_PoissonSample_rate_36', pooled(2); ...
           'rate 100, n', 'BM_PoissonSample_rate_100', pooled(2); ...
           'rate 10000, n', 'BM_PoissonSample_rate_10000', pooled(2); ...
           'rare exits', 'BM_StepperRareExits', []; 'frequent exits', 'BM_StepperExitsOneInTen', []};
  for i = 1:rows(cases)
    k = find(arrayfun(@(g) ! isempty(strfind(g.what, cases{i, 1})) && ! g.atLeast, goals), 1);
    if isempty(k) || ! isfield(med, cases{i, 2})
      continue;
    end
    g = goals(k);
    n = str2double(regexp(g.what, '= (\d+)$', 'tokens', 'once'){1});
    e = med.(cases{i, 2});
    if isempty(cases{i, 3})
      mex = 1e6 * (g.ms(1) - g.ms(2)) / n;
      cpp = e.real_time / e.steps;
      what = g.what;
    else
      mex = 1e6 * g.ms(1) / n - 1e9 * cases{i, 3};
      cpp = e.real_time / e.elements;
      what = regexprep(g.what, ' / .*, rate', ', rate');
    end
    agree = mex <= 1.5 * cpp && cpp <= 1.5 * mex;
    text = [text, sprintf('| %s | %.3g | %.3g | %s |\n', strrep(what, '|', '\|'), mex, cpp, ifelse(agree, 'yes', '**no**'))];
  end
  text = [text, sprintf('\nPooled host generators in this run: %.3g ns per rand sample, %.3g ns per randn sample (blocks of 65536).\n', 1e9 * pooled)];
end

% Repetitions, and calls per timed sample (small sizes are timed in batches).
function [reps, inner] = plan(n)
  if n <= 1000
    reps = 9; inner = 2000;
  elseif n <= 1e6
    reps = 7; inner = 1;
  else
    reps = 3; inner = 1;
  end
end

% Share of the columns that lie on the surface: the entry points.
function s = exit_share(P, R, H)
  r2 = double(P(1, :)).^2 + double(P(2, :)).^2;
  s = mean(abs(P(3, :)) == single(H / 2) | abs(r2 - R^2) < 1e-6 * R^2);
end

function s = size_text(n, unit)
  if n >= 1e6
    s = sprintf('1e%d %s', round(log10(n)), unit);
  else
    s = sprintf('%d %s', n, unit);
  end
end

function [rows, med] = cpp_rows(file)
  j = jsondecode(fileread(file));
  b = j.benchmarks;
  if ~iscell(b)
    b = num2cell(b);
  end
  med = struct();
  for i = 1:numel(b)
    e = b{i};
    if isfield(e, 'aggregate_name') && strcmp(e.aggregate_name, 'median')
      key = matlab.lang.makeValidName(strrep(e.run_name, '/manual_time', ''));
      med.(key) = e;
    end
  end
  rows = {};
  plain = med.BM_PlainLoopInside.real_time / med.BM_PlainLoopInside.steps;
  inside = med.BM_StepperInside.real_time / med.BM_StepperInside.steps;
  exits = med.BM_StepperExitsOneInTen.real_time / med.BM_StepperExitsOneInTen.steps;
  rows(end+1, :) = {'6', sprintf('stepper / plain double loop, inside (%.2f / %.2f ns per step)', inside, plain), ...
                    '1e6 steps', inside / plain, '<= 1.3', inside / plain <= 1.3, []};
  floor87 = med.BM_X87FloorInside.real_time / med.BM_X87FloorInside.steps;
  rare = med.BM_StepperRareExits.real_time / med.BM_StepperRareExits.steps;
  rows(end+1, :) = {'6', sprintf('x87 floor (no test) / plain double loop (%.2f ns per step)', floor87), ...
                    '1e6 steps', floor87 / plain, '', [], []};
  rows(end+1, :) = {'6', 'stepper / x87 floor, inside', '1e6 steps', inside / floor87, '', [], []};
  rows(end+1, :) = {'6', sprintf('stepper / plain double loop, Octave''s rare cylinder, %.3g exits per step (%.2f ns per step)', ...
                                 med.BM_StepperRareExits.exit_share, rare), ...
                    '1e6 steps', rare / plain, '', [], []};
  rows(end+1, :) = {'6', sprintf('stepper / plain double loop, %.3g exits per step (%.2f ns per step)', ...
                                 med.BM_StepperExitsOneInTen.exit_share, exits), ...
                    '1e6 steps', exits / plain, '', [], []};
  logFloor = med.BM_LogUniformFloor.real_time / med.BM_LogUniformFloor.draws;
  normalFloor = med.BM_NormalDrawFloor.real_time / med.BM_NormalDrawFloor.elements;
  for name = {'0_5', '5', '20', '35_9', '36', '100', '10000', 'mixed'}
    e = med.(['BM_PoissonSample_rate_' name{1}]);
    per = e.real_time / e.elements;
    floor = e.uniforms_per_element * logFloor + e.normals_per_element * normalFloor;
    rows(end+1, :) = {'7', sprintf('poissonSample / its draws'' floor, rate %s (%.1f ns per element)', ...
                                   strrep(name{1}, '_', '.'), per), ...
                      '1e5 rates', per / floor, '', [], []};
  end
  untruncated = med.BM_UntruncatedNormalFloor.real_time / med.BM_UntruncatedNormalFloor.elements;
  for name = {'36', '100', '10000'}
    e = med.(['BM_PoissonSample_rate_' name{1}]);
    rows(end+1, :) = {'7', sprintf('poissonSample / the same arithmetic without the truncation, rate %s', name{1}), ...
                      '1e5 rates', (e.real_time / e.elements) / untruncated, '', [], []};
  end
  rows(end+1, :) = {'7', sprintf(['floors: %.2f ns per pooled logarithm, %.2f ns per pooled normal, ' ...
                                  '%.2f ns per untruncated normal approximation'], ...
                                 logFloor, normalFloor, untruncated), '', NaN, '', [], []};
end

function text = format_table(rows)
  text = sprintf('| row | measurement | size | ratio | target | met |\n|---|---|---|---|---|---|\n');
  for i = 1:rows_count(rows)
    r = rows(i, :);
    if isnan(r{4})
      ratio = '';
    else
      ratio = sprintf('%.3g', r{4});
    end
    if isempty(r{6})
      met = '';
    elseif r{6}
      met = 'yes';
    else
      met = 'no';
    end
    times = '';
    if ~isempty(r{7})
      times = sprintf(' [%s ms]', strjoin(arrayfun(@(t) sprintf('%.4g', 1e3 * t), r{7}, 'UniformOutput', false), ' vs '));
    end
    text = [text, sprintf('| %s | %s%s | %s | %s | %s | %s |\n', r{1}, r{2}, times, r{3}, ratio, r{5}, met)];
  end
end

function n = rows_count(rows)
  n = size(rows, 1);
end
