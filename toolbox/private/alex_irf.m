function irf = alex_irf (value, offset, u, nbins, me)
  % The IRF for alex_decay from what the caller gave: a Gaussian's
  % standard deviation in seconds (positive, centred at OFFSET), a vector
  % of NBINS counts of a measured IRF in the same TCSPC bins of width U,
  % or the excitation from velquor_excitation (or its IRF), whose table
  % is summed into those bins.
  if (isstruct (value) && isscalar (value) && isfield (value, 'IRF'))
    value = value.IRF;
  end
  if (isstruct (value) && isscalar (value) && isfield (value, 'Kind'))
    if (strcmp (value.Kind, 'gaussian'))
      offset = value.Offset;
      value = value.Width;
    else
      bin = floor (value.Time / u + 1e-9);    % a time on a bin's start is in that bin
      keep = bin < nbins;
      value = accumarray (bin(keep) + 1, value.Weight(keep), [nbins, 1]);
    end
  end
  if (isnumeric (value) && isscalar (value))
    require (value, 'IRF', {'numeric'}, {'real', 'scalar', 'positive', 'finite'}, me);
    require (offset, 'IRFOffset', {'numeric'}, {'real', 'scalar', 'finite'}, me);
    irf = struct ('Kind', 'gaussian', 'Width', double (value), 'Offset', double (offset), ...
                  'Mean', double (offset));
    return;
  end
  if (~ (isnumeric (value) && isreal (value) && isvector (value) && numel (value) == nbins ...
         && all (isfinite (value)) && all (value >= 0) && sum (value) > 0))
    error (sprintf ('velquor:%s:IRF', me), ...
           ['%s: the IRF must be a Gaussian width (s), %d counts in the bins of the ' ...
            'histogram, or an excitation from velquor_excitation'], me, nbins);
  end
  mass = double (value(:)) / sum (value);
  % A bin's share sits evenly within it: its mean is the bin's centre.
  irf = struct ('Kind', 'bins', 'Mass', mass, 'Shift', 0, ...
                'Mean', sum (mass .* ((0:nbins - 1)' + 0.5)) * u);
end
