function [G, lags] = autocorr_result (acc)
  % AUTOCORR_RESULT  The normalised autocorrelation of the trace fed so far.
  %
  %   [G, LAGS] = autocorr_result (ACC) gives, for each lag k in bins,
  %
  %     G(k) = <n(t) n(t+k)> / (<n(t)> <n(t+k)>) - 1,
  %
  %   where <.> averages over the M-k pairs of bins k apart, and <n(t)> and
  %   <n(t+k)> are the means of the earlier and of the later bins of those
  %   pairs (the symmetric normalisation, which removes the edge bias of
  %   dividing by the overall mean squared).
  k = acc.lags;
  M = acc.bins;
  if (M <= k(end))
    error ('autocorr_result: the trace must be longer than the largest lag');
  end
  first = cumsum (acc.head);
  last = cumsum (fliplr (acc.tail));
  pairs = M - k;
  early = (acc.total - last(k)) ./ pairs;
  late = (acc.total - first(k)) ./ pairs;
  G = (acc.products ./ pairs) ./ (early .* late) - 1;
  lags = k;
end
