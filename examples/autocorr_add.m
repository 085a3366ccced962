function acc = autocorr_add (acc, counts)
  % AUTOCORR_ADD  Add the next piece of a count trace to the autocorrelation.
  %
  %   ACC = autocorr_add (ACC, COUNTS) adds, for every lag k, the products
  %   n(t)*n(t+k) of all bin pairs whose later bin lies in COUNTS; the earlier
  %   bin may lie in an earlier piece, so the pieces join without a seam.
  %   Only nonzero bins are multiplied: photon count traces are mostly zeros.
  n = double (counts(:)');
  old = numel (acc.tail);
  buf = [acc.tail, n];
  nz = find (buf);
  v = buf(nz);
  slot = zeros (1, numel (buf));   % bin -> its place in nz, 0 for empty bins
  slot(nz) = 1:numel (nz);
  for j = 1:numel (acc.lags)
    later = nz + acc.lags(j);
    keep = later > old & later <= numel (buf);
    from = find (keep);
    to = slot(later(keep));
    hit = to > 0;
    acc.products(j) = acc.products(j) + sum (v(from(hit)) .* v(to(hit)));
  end
  maxlag = acc.lags(end);
  acc.head = [acc.head, n(1:min (numel (n), maxlag - numel (acc.head)))];
  acc.tail = buf(max (1, numel (buf) - maxlag + 1):end);
  acc.bins = acc.bins + numel (n);
  acc.total = acc.total + sum (n);
end
