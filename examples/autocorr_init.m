function acc = autocorr_init (lags)
  % AUTOCORR_INIT  Start the autocorrelation of a count trace fed in pieces.
  %
  %   ACC = autocorr_init (LAGS) prepares the running sums for the lags LAGS,
  %   positive whole numbers of bins. Hand the trace to ACC = autocorr_add
  %   (ACC, COUNTS) piece after piece and read G with autocorr_result (ACC).
  %   ACC keeps the sums and the first and last max(LAGS) bins only, so its
  %   size does not grow with the trace.
  lags = unique (round (lags(:)'));
  if (isempty (lags) || lags(1) < 1)
    error ('autocorr_init: lags must be positive whole numbers of bins');
  end
  acc = struct ('lags', lags, 'products', zeros (size (lags)), ...
                'bins', 0, 'total', 0, 'head', zeros (1, 0), 'tail', zeros (1, 0));
end
