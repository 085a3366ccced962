function [lag, G] = correlate_octave (x, L, maxlag, how, M)
  % CORRELATE_OCTAVE  The multiple-tau autocorrelation of velquor_correlate
  % (the same lags, blocks and normalisation), in vectorised Octave code:
  % the yardstick of the correlator's benchmark.  HOW is 'dense' (a dot
  % product of shifted copies of the trace per lag) or 'sparse' (the
  % occupied bins only, partners found with ismember)
  % for a count trace X; or 'stamps' for X the sorted bin indices (from 0)
  % of photons in a trace of M bins, then as 'sparse'.
  x = double (x(:));
  lag = zeros (0, 1);
  G = zeros (0, 1);
  w = 1;
  level = 0;
  if (strcmp (how, 'stamps'))
    [nz, ~, j] = unique (x + 1);
    v = accumarray (j, 1);
    how = 'sparse';
  else
    M = numel (x);
    if (strcmp (how, 'sparse'))
      nz = find (x);
      v = x(nz);
    end
  end
  while (true)
    if (level == 0)
      qs = 1:2 * L;
    else
      qs = L + 1:2 * L;
    end
    if (strcmp (how, 'dense'))
      cs = cumsum (x);
    else
      cs = cumsum (v);
    end
    for q = qs
      if (q * w > maxlag || q >= M)
        return;
      end
      P = M - q;
      if (strcmp (how, 'dense'))
        products = x(1:P)' * x(1 + q:M);
        early = cs(P);
        late = cs(M) - cs(q);
      else
        k = nnz (nz <= P);             % occupied bins with a partner q later
        [hit, to] = ismember (nz(1:k) + q, nz);
        products = v(hit)' * v(to(hit));
        early = sum (v(1:k));
        late = cs(end) - sum (v(nz <= q));
      end
      lag(end + 1, 1) = q * w;
      G(end + 1, 1) = products * P / (early * late) - 1;
    end
    % Sum pairs of bins into the next level; a last odd bin is dropped.
    M = floor (M / 2);
    if (strcmp (how, 'dense'))
      x = x(1:2:2 * M) + x(2:2:2 * M);
    else
      b = ceil (nz / 2);
      keep = b <= M;
      [nz, ~, j] = unique (b(keep));
      v = accumarray (j, v(keep));
    end
    w = 2 * w;
    level = level + 1;
  end
end
