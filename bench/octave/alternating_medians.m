function m = alternating_medians(fs, reps, inner)
% m = alternating_medians(fs, reps, inner)
% Medians of reps timed samples of each function handle in fs, the
% functions alternating within each repetition, after one warm-up call of
% each (which loads MEX files and fills their pools); each sample runs the
% function inner times (default 1). m(i) is the time of one call of fs{i}.
  if nargin < 3
    inner = 1;
  end
  for i = 1:numel(fs)
    X = fs{i}();
  end
  clear X
  t = zeros(reps, numel(fs));
  for r = 1:reps
    for i = 1:numel(fs)
      f = fs{i};
      tic;
      for k = 1:inner
        X = f();
      end
      t(r, i) = toc / inner;
      clear X
    end
  end
  m = median(t, 1);
end
