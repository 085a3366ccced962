% -*- texinfo -*-
% @deftypefn  {} {@var{det} =} velquor_detectors ()
% @deftypefnx {} {@var{det} =} velquor_detectors (@var{Name}, @var{Value}, @dots{})
% The detection of an experiment, channel by channel (donor first).
%
% Without arguments, two ideal channels, donor and acceptor.  Each
% per-channel option takes one value for all channels or one per channel.
% Options:
% @table @code
% @item 'Channels'
% the number of channels (default 2, or the length of the longest
% per-channel value).
% @item 'Efficiency'
% the probability that a photon reaching a channel's detector is counted,
% in (0, 1] (default 1).  With the dyes' quantum yields phiD and phiA the
% correction gamma of @code{velquor_alex} is
% (phiA/phiD) (etaA + alpha etaD)/etaD: (etaA phiA)/(etaD phiD) without
% leakage (the donor photons that leak are missing from the donor
% channel); etaA/etaD + alpha for a simulation, whose photons by transfer
% come at the donor's rate.
% @item 'Leakage'
% alpha >= 0, the donor photons counted in the acceptor channel per donor
% photon counted in the donor channel (default 0): the correction alpha of
% @code{velquor_alex}.  A donor photon is sent to the acceptor channel
% with the probability alpha etaD/(etaA + alpha etaD), so that the counts
% keep this ratio whatever the efficiencies.
% @item 'DeadTime'
% the non-paralyzable dead time in seconds, >= 0 (default 0): a count
% shuts its detector for this long, and photons in that time are lost
% without extending it.
% @item 'Afterpulsing'
% the probability in [0, 1) that a count brings one afterpulse (default 0).
% @item 'AfterpulseDelay'
% the delay of an afterpulse after its count: a mean in seconds
% (exponential, default 1e-6), or a table of two columns, delays in seconds
% (increasing, positive) and non-negative weights (normalised here).  One
% distribution for all channels.
% @item 'DarkCounts'
% the dark count rate in counts/s, >= 0 (default 0).
% @item 'Jitter'
% the standard deviation of a count's timing in seconds, >= 0 (Gaussian,
% default 0).
% @end table
%
% @var{det} is a struct with @code{Channels} and, one column per channel,
% @code{Efficiency}, @code{DeadTime}, @code{Afterpulsing},
% @code{DarkCounts} and @code{Jitter}; the scalar @code{Leakage}; and
% @code{AfterpulseDelay}, a struct with @code{Kind}
% (@qcode{'exponential'} or @qcode{'table'}), @code{Mean}, and
% @code{Delay} and @code{Weight} of a table.
%
% @example
% % SPADs of 60 % and 65 %, 22 ns dead time, 0.5 % afterpulsing, 300 and 200 counts/s.
% det = velquor_detectors ('Efficiency', [0.6 0.65], 'Leakage', 0.07, ...
%                          'DeadTime', 22e-9, 'Afterpulsing', 0.005, ...
%                          'DarkCounts', [300 200], 'Jitter', 50e-12);
% det.DarkCounts           % [300 200]
% @end example
% @seealso{velquor_excitation, velquor_alex}
% @end deftypefn

function det = velquor_detectors (varargin)
  me = 'velquor_detectors';
  r = parse_options (me, struct ('Channels', [], 'Efficiency', 1, 'Leakage', 0, 'DeadTime', 0, ...
                                 'Afterpulsing', 0, 'AfterpulseDelay', 1e-6, 'DarkCounts', 0, ...
                                 'Jitter', 0), varargin);
  names = {'Efficiency', 'DeadTime', 'Afterpulsing', 'DarkCounts', 'Jitter'};
  checks = {{'>', 0, '<=', 1}, {'nonnegative', 'finite'}, {'>=', 0, '<', 1}, ...
            {'nonnegative', 'finite'}, {'nonnegative', 'finite'}};
  lengths = zeros (1, numel (names));
  for i = 1:numel (names)
    require (r.(names{i}), names{i}, {'numeric'}, [{'real', 'vector', 'nonempty'}, checks{i}], me);
    lengths(i) = numel (r.(names{i}));
  end
  if (isempty (r.Channels))
    channels = max ([2, lengths]);
  else
    require (r.Channels, 'Channels', {'numeric'}, {'real', 'scalar', 'integer', '>=', 1, 'finite'}, me);
    channels = double (r.Channels);
  end
  det = struct ('Channels', channels);
  for i = 1:numel (names)
    v = double (r.(names{i})(:))';
    if (numel (v) == 1)
      v = repmat (v, 1, channels);
    elseif (numel (v) ~= channels)
      error (sprintf ('velquor:%s:%s', me, names{i}), ...
             '%s: ''%s'' has %d values for %d channels (give one, or one per channel)', ...
             me, names{i}, numel (v), channels);
    end
    det.(names{i}) = v;
  end
  require (r.Leakage, 'Leakage', {'numeric'}, {'real', 'scalar', 'nonnegative', 'finite'}, me);
  if (r.Leakage > 0 && channels < 2)
    error ('velquor:velquor_detectors:Leakage', '%s: leakage needs an acceptor channel', me);
  end
  det.Leakage = double (r.Leakage);
  det.AfterpulseDelay = afterpulse_delay (r.AfterpulseDelay, me);
  % In the order of the help.
  det = orderfields (det, {'Channels', 'Efficiency', 'Leakage', 'DeadTime', 'Afterpulsing', ...
                           'AfterpulseDelay', 'DarkCounts', 'Jitter'});
end

function d = afterpulse_delay (value, me)
  if (isnumeric (value) && isscalar (value))
    require (value, 'AfterpulseDelay', {'numeric'}, {'real', 'scalar', 'positive', 'finite'}, me);
    d = struct ('Kind', 'exponential', 'Mean', double (value), 'Delay', [], 'Weight', []);
    return;
  end
  require (value, 'AfterpulseDelay', {'numeric'}, {'real', '2d', 'ncols', 2, 'finite', 'nonempty'}, me);
  value = double (value);
  t = value(:, 1);
  w = value(:, 2);
  if (any (diff (t) <= 0) || any (t <= 0) || any (w < 0) || ~ (sum (w) > 0))
    error ('velquor:velquor_detectors:AfterpulseDelay', ...
           '%s: an afterpulse table needs increasing positive delays and non-negative weights that do not all vanish', me);
  end
  w = w / sum (w);
  d = struct ('Kind', 'table', 'Mean', sum (t .* w), 'Delay', t, 'Weight', w);
end

%!test
%! det = velquor_detectors ();
%! assert (det.Channels, 2);
%! assert ([det.Efficiency, det.DeadTime, det.Afterpulsing, det.DarkCounts, det.Jitter, det.Leakage], ...
%!         [1 1 0 0 0 0 0 0 0 0 0]);
%! assert ({det.AfterpulseDelay.Kind, det.AfterpulseDelay.Mean}, {'exponential', 1e-6});
%! det = velquor_detectors ('Efficiency', [0.6 0.7], 'DarkCounts', 100, 'Leakage', 0.05, ...
%!                          'AfterpulseDelay', [1e-7 1; 3e-7 3]);
%! assert ([det.Efficiency; det.DarkCounts], [0.6 0.7; 100 100]);
%! assert ([det.AfterpulseDelay.Delay, det.AfterpulseDelay.Weight], [1e-7 0.25; 3e-7 0.75]);
%! assert (det.AfterpulseDelay.Mean, 2.5e-7, 1e-20);
%! % Four channels from one value, or from the longest value.
%! assert (velquor_detectors ('Channels', 4).Channels, 4);
%! assert (velquor_detectors ('Jitter', [1 2 3] * 1e-11).Efficiency, [1 1 1]);
%!test
%! cases = {{'Efficiency', 0}, 'Efficiency'; {'Efficiency', 1.1}, 'Efficiency';
%!          {'Efficiency', [0.5 0.5 0.5], 'Channels', 2}, 'Efficiency';
%!          {'DeadTime', -1e-9}, 'DeadTime'; {'Afterpulsing', 1}, 'Afterpulsing';
%!          {'DarkCounts', Inf}, 'DarkCounts'; {'Jitter', NaN}, 'Jitter';
%!          {'Leakage', -0.1}, 'Leakage'; {'Leakage', 0.1, 'Channels', 1}, 'Leakage';
%!          {'Channels', 0}, 'Channels'; {'AfterpulseDelay', 0}, 'AfterpulseDelay';
%!          {'AfterpulseDelay', [0 1; 1e-7 1]}, 'AfterpulseDelay'; {'Gain', 2}, 'options'};
%! for i = 1:rows (cases)
%!   try
%!     velquor_detectors (cases{i, 1}{:});
%!     error ('accepted case %d', i);
%!   catch err
%!     assert (err.identifier, ['velquor:velquor_detectors:' cases{i, 2}], sprintf ('case %d: %s', i, err.message));
%!   end
%! end
