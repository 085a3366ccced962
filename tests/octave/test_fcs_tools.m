% The FCS example's tools: the piecewise autocorrelation against the direct
% formula, and the model fit on an exact curve.

% A sparse count trace fed in pieces of very different sizes, some shorter
% than the longest lag, one empty: the result is that of the whole trace.
rand ('state', 21);
n = floor (3 * rand (1, 6000) .^ 4);
lags = [1 2 3 7 20 64 199 200];
acc = autocorr_init (lags);
edges = [0 1 4 54 54 2054 2061 2300 6000];
for i = 1:numel (edges) - 1
  acc = autocorr_add (acc, single (n(edges(i) + 1:edges(i + 1))));
end
[G, got] = autocorr_result (acc);
assert (got, lags);
M = numel (n);
for j = 1:numel (lags)
  k = lags(j);
  a = n(1:M - k);
  b = n(1 + k:M);
  want = mean (a .* b) / (mean (a) * mean (b)) - 1;
  assert (G(j), want, 1e-12 * abs (want));
end
assert (acc.bins, M);
assert (acc.total, sum (n));
% One piece gives the same as many.
whole = autocorr_result (autocorr_add (autocorr_init (lags), n'));
assert (whole, G, 1e-12);
% A trace no longer than the longest lag has no correlation to give.
try
  autocorr_result (autocorr_add (autocorr_init (lags), n(1:200)));
  error ('a too short trace was accepted');
catch err
  assert (! isempty (strfind (err.message, 'longer than the largest lag')));
end

% The fit finds G0 and tauD of an exact model curve, with the offset given,
% whether tauD lies inside the lags or near their ends.
tau = 0.004 * unique (round (logspace (0, log10 (300), 40)));
for c = [40 0.05 3 -1; 0.5 0.01 5 0; 200 0.5 2 -0.25]'
  [G0, tauD] = fcs_fit (tau, fcs_model (tau, c(1), c(2), c(3)) + c(4), c(3), c(4));
  assert ([G0 tauD], c(1:2)', 1e-6 * c(1:2)');
end
disp ('test_fcs_tools: all passed');
