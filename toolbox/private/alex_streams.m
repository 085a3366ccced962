function [t, stream, nano, kind] = alex_streams (S, exc, me)
  % The photons of the donor (1) and acceptor (2) channels of S in time
  % order, each with its stream: 1 DexDem, 2 DexAem, 3 AexAem, 4 AexDem,
  % 5 in neither laser's period; NANO its nanotime (NaN without them);
  % KIND 'usALEX' or 'nsALEX'.
  %
  % us-ALEX sorts by the phase mod (t - AlexOffset, AlexPeriod), ns-ALEX
  % by the nanotime, each against the rows [start stop) of
  % ExcitationPeriods, donor first; a row whose start exceeds its stop
  % wraps past the end of the period.  A nanotime is the start of its
  % TCSPC bin: a bin belongs to the row that holds its start.  EXC, from
  % velquor_excitation (or empty), stands in for the alternation that S
  % does not carry.
  if (~ (isstruct (S) && isscalar (S) && isfield (S, 'Timestamps') && iscell (S.Timestamps) ...
         && numel (S.Timestamps) >= 2))
    error (sprintf ('velquor:%s:S', me), ...
           '%s: S must hold Timestamps of a donor and an acceptor channel', me);
  end
  S = check_result (S, me, 'photons');
  require_timestamps (S, me);
  [kind, period, offset, windows] = alternation (S, exc, me);
  nanos = isfield (S, 'Nanotimes') && iscell (S.Nanotimes) && numel (S.Nanotimes) >= 2;
  if (strcmp (kind, 'nsALEX') && ~ nanos)
    error (sprintf ('velquor:%s:S', me), '%s: ns-ALEX sorts photons by their nanotimes: S has none', me);
  end
  parts = cell (2, 1);
  nparts = cell (2, 1);
  for c = 1:2
    tc = S.Timestamps{c};
    if (~ (isnumeric (tc) && isreal (tc) && (isvector (tc) || isempty (tc)) && all (isfinite (tc))))
      error (sprintf ('velquor:%s:S', me), '%s: S.Timestamps{%d} must be a vector of finite times', me, c);
    end
    parts{c} = double (tc(:));
    nparts{c} = NaN (numel (tc), 1);
    if (nanos)
      nc = S.Nanotimes{c};
      if (~ (isnumeric (nc) && numel (nc) == numel (tc)))
        error (sprintf ('velquor:%s:S', me), '%s: S.Nanotimes{%d} must have one value per photon', me, c);
      end
      nparts{c} = double (nc(:));
    end
  end
  channel = [ones(numel (parts{1}), 1); 2 * ones(numel (parts{2}), 1)];
  t = [parts{1}; parts{2}];
  nano = [nparts{1}; nparts{2}];
  [t, order] = sort (t);
  channel = channel(order);
  nano = nano(order);

  % Where the clock's or the TCSPC unit is known, in whole ticks or bins:
  % in seconds, a photon on a period's first tick lands on either side.
  if (strcmp (kind, 'usALEX'))
    phase = mod (t - offset, period);
    if (isfield (S, 'TimestampsUnit'))
      unit = double (S.TimestampsUnit);
      if (whole (period / unit) && whole (offset / unit))
        phase = mod (round (t / unit) - round (offset / unit), round (period / unit));
        windows = ceil (windows / unit - 1e-6);
      end
    end
  else
    phase = nano;
    if (isfield (S, 'TcspcUnit'))
      unit = double (S.TcspcUnit);
      phase = round (nano / unit);
      windows = ceil (windows / unit - 1e-6);
    end
  end
  donor = within (phase, windows(1, :));
  acceptor = within (phase, windows(2, :)) & ~ donor;
  % DexDem 1, DexAem 2, AexAem 3, AexDem 4, outside 5.
  stream = 5 * ones (numel (t), 1);
  stream(donor) = channel(donor);
  stream(acceptor) = 5 - channel(acceptor);
end

function yes = whole (x)
  yes = abs (x - round (x)) < 1e-6;
end

function in = within (x, w)
  if (w(1) <= w(2))
    in = x >= w(1) & x < w(2);
  else
    in = x >= w(1) | x < w(2);
  end
end

function [kind, period, offset, windows] = alternation (S, exc, me)
  period = NaN;
  offset = 0;
  if (isfield (S, 'AlexOffset'))
    offset = double (S.AlexOffset);
  end
  if (~ isempty (exc))
    if (~ (isstruct (exc) && isfield (exc, 'Alternation') && isfield (exc, 'ExcitationPeriods')))
      error (sprintf ('velquor:%s:Excitation', me), '%s: ''Excitation'' must come from velquor_excitation', me);
    end
    switch (exc.Alternation)
      case 'usALEX'
        kind = 'usALEX';
        period = exc.AlexPeriod;
      case 'PIE'
        kind = 'nsALEX';
      otherwise
        error (sprintf ('velquor:%s:Excitation', me), ...
               '%s: the excitation alternates no lasers (''Alternation'' is ''none'')', me);
    end
    windows = exc.ExcitationPeriods;
    return;
  end
  type = '';
  if (isfield (S, 'MeasurementType') && ischar (S.MeasurementType))
    type = S.MeasurementType;
  end
  if (~ isfield (S, 'ExcitationPeriods'))
    error (sprintf ('velquor:%s:S', me), ...
           '%s: S has no ExcitationPeriods: give the alternation with ''Excitation''', me);
  end
  windows = S.ExcitationPeriods;
  if (~ (isnumeric (windows) && isreal (windows) && size (windows, 2) == 2 && size (windows, 1) >= 2 ...
         && all (isfinite (windows(:)))))
    error (sprintf ('velquor:%s:S', me), ...
           '%s: S.ExcitationPeriods must hold a row [start stop] per laser, donor first', me);
  end
  windows = double (windows(1:2, :));
  if (~ isempty (strfind (type, 'nsALEX')) || (isempty (strfind (type, 'usALEX')) ...
                                                && ~ isfield (S, 'AlexPeriod')))
    kind = 'nsALEX';
    return;
  end
  kind = 'usALEX';
  if (~ isfield (S, 'AlexPeriod'))
    error (sprintf ('velquor:%s:S', me), '%s: a us-ALEX S needs AlexPeriod', me);
  end
  period = double (S.AlexPeriod);
  if (~ (isscalar (period) && period > 0 && isfinite (period) && isscalar (offset) && isfinite (offset)))
    error (sprintf ('velquor:%s:S', me), '%s: S.AlexPeriod must be positive and AlexOffset finite', me);
  end
end
