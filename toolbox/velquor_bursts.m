% -*- texinfo -*-
% @deftypefn  {} {@var{B} =} velquor_bursts (@var{S})
% @deftypefnx {} {@var{B} =} velquor_bursts (@var{S}, @var{Name}, @var{Value}, @dots{})
% Finds the bursts of single molecules in the photon timestamps of @var{S}.
%
% The search runs on all photons of all channels together, so that which
% channel a photon went to does not decide whether it belongs to a burst.
% A window of @var{m} consecutive photons spans m-1 intervals; its rate is
% (m-1)/(t(i+m-1) - t(i)).  A burst is a run of consecutive windows whose
% rates reach the threshold: it starts at the first photon of the run's
% first window and stops at the last photon of its last window.  Runs whose
% photons overlap are one burst, so that no photon belongs to two.  Bursts
% of fewer than @code{MinPhotons} photons are dropped.
%
% @var{S} comes from @code{velquor_simulate} with timestamps (any struct
% with a cell @code{Timestamps} of sorted column vectors, one a channel,
% in seconds, will do).  Options:
% @table @code
% @item 'M'
% photons per window, a whole number of at least 2 (default 10).
% @item 'Threshold'
% the rate in counts/s that a window must reach (default: 6 times the
% mean rate of all photons over the experiment's duration, or over the
% span of the photons when @var{S} has no experiment).
% @item 'MinPhotons'
% the smallest burst kept, in photons of all channels (default 30).
% @end table
%
% @var{B} is a struct with one row per burst in @code{Start}, @code{Stop}
% and @code{Duration} (s), @code{Photons} (bursts x channels: the photons
% of each channel in the burst), and the search's @code{M},
% @code{Threshold} and @code{MinPhotons}.
%
% @example
% prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
% sp = velquor_species ('D', 50, 'Count', 4, 'Brightness', 3e5, 'Efficiency', 0.6);
% ex = velquor_experiment ('Radius', 1.5, 'Length', 4, 'Step', 1e-5, ...
%                          'Duration', 2, 'Profile', prof, 'Species', sp);
% S = velquor_simulate (ex, 'Seed', 1, 'Output', 'timestamps');
% B = velquor_bursts (S, 'M', 10, 'Threshold', 2e4, 'MinPhotons', 30);
% [E, edges, h] = velquor_fret (B);
% @end example
% @seealso{velquor_fret, velquor_simulate}
% @end deftypefn

function B = velquor_bursts (S, varargin)
  me = 'velquor_bursts';
  if (nargin < 1 || ~ (isstruct (S) && isscalar (S) && isfield (S, 'Timestamps') ...
                       && iscell (S.Timestamps) && ~ isempty (S.Timestamps)))
    error ('velquor:velquor_bursts:S', ...
           '%s: S must be a simulation with timestamps (a cell Timestamps, one vector a channel)', me);
  end
  S = check_result (S, me, 'photons');
  require_timestamps (S, me);
  r = parse_options (me, struct ('M', 10, 'Threshold', [], 'MinPhotons', 30), varargin);
  require (r.M, 'M', {'numeric'}, {'real', 'scalar', 'integer', '>=', 2, 'finite'}, me);
  require (r.MinPhotons, 'MinPhotons', {'numeric'}, {'real', 'scalar', 'integer', '>=', 0, 'finite'}, me);
  threshold = [];
  if (~ (isnumeric (r.Threshold) && isempty (r.Threshold)))
    require (r.Threshold, 'Threshold', {'numeric'}, {'real', 'scalar', 'positive'}, me);
    threshold = double (r.Threshold);
  end
  m = double (r.M);

  [t, channel] = all_photons (S.Timestamps, me);
  channels = numel (S.Timestamps);
  if (isempty (threshold))
    threshold = 6 * mean_rate (S, t);
  end

  % Windows at or above the threshold, as runs of consecutive windows.
  n = numel (t);
  above = false (0, 1);
  if (n >= m)
    % Photons of one instant make an infinite rate, which is above.
    above = (m - 1) >= threshold * (t(m:n) - t(1:n - m + 1));
  end
  edge = diff ([false; above; false]);
  first = find (edge == 1);                % first window of each run
  last = find (edge == -1) - 1 + m - 1;    % last photon of its last window
  % Runs that share photons are one burst.
  if (~ isempty (first))
    fresh = [true; first(2:end) > last(1:end - 1)];
    group = cumsum (fresh);
    last = accumarray (group, last, [], @max);
    first = first(fresh);
  end

  % Photons of each channel in photons first..last, by running sums.
  photons = zeros (numel (first), channels);
  for c = 1:channels
    running = [0; cumsum(channel == c)];
    photons(:, c) = running(last + 1) - running(first);
  end
  keep = sum (photons, 2) >= r.MinPhotons;
  start = t(first(keep));
  stop = t(last(keep));
  B = struct ('Start', start, 'Stop', stop, 'Duration', stop - start, ...
              'Photons', photons(keep, :), 'M', m, 'Threshold', threshold, ...
              'MinPhotons', double (r.MinPhotons));
end

% The photons of all channels in time order, with each one's channel.
function [t, channel] = all_photons (timestamps, me)
  counts = zeros (1, numel (timestamps));
  for c = 1:numel (timestamps)
    tc = timestamps{c};
    if (~ (isnumeric (tc) && isreal (tc) && (isvector (tc) || isempty (tc)) && all (isfinite (tc))))
      error ('velquor:velquor_bursts:S', '%s: S.Timestamps{%d} must be a vector of finite times', me, c);
    end
    counts(c) = numel (tc);
  end
  t = zeros (sum (counts), 1);
  channel = zeros (sum (counts), 1);
  at = 0;
  for c = 1:numel (timestamps)
    t(at + 1:at + counts(c)) = double (timestamps{c}(:));
    channel(at + 1:at + counts(c)) = c;
    at = at + counts(c);
  end
  [t, order] = sort (t);
  channel = channel(order);
end

function rate = mean_rate (S, t)
  span = 0;
  if (isfield (S, 'Experiment') && isstruct (S.Experiment) && isfield (S.Experiment, 'Duration'))
    span = double (S.Experiment.Duration);
  elseif (numel (t) > 1)
    span = t(end) - t(1);
  end
  rate = numel (t) / span;
  if (~ (rate > 0 && isfinite (rate)))
    rate = 1;   % no photons, or all at one instant: any threshold finds the same
  end
end

%!shared S
%! % Three bursts of 40, 12 and 25 photons over a sparse background, and a
%! % last one whose sparser middle splits its windows into two runs that share a photon.
%! t = [0.01 * (1:5)';                      % background, 100/s
%!      0.1 + 1e-4 * (0:39)';               % 40 photons at 1e4/s
%!      0.2 + 1e-4 * (0:11)';               % 12
%!      0.3 + 1e-4 * (0:24)';               % 25
%!      0.5 + 1e-4 * (0:19)'; 0.5019 + 4e-4 * (1:2)'; 0.5028 + 1e-4 * (0:19)'];
%! t = sort (t);
%! acceptor = false (size (t));
%! acceptor(2:3:end) = true;
%! S = struct ('Timestamps', {{t(~acceptor), t(acceptor)}});
%!test
%! B = velquor_bursts (S, 'M', 5, 'Threshold', 5000, 'MinPhotons', 20);
%! assert (B.Start, [0.1; 0.3; 0.5], 1e-12);
%! assert (B.Stop, [0.1039; 0.3024; 0.5047], 1e-12);
%! assert (B.Duration, B.Stop - B.Start);
%! assert (sum (B.Photons, 2), [40; 25; 42]);
%! assert (size (B.Photons), [3 2]);
%! % The channels' shares: every third photon of the whole trace is an acceptor.
%! t = sort (vertcat (S.Timestamps{:}));
%! for k = 1:3
%!   in = find (t >= B.Start(k) & t <= B.Stop(k));
%!   assert (B.Photons(k, 2), sum (mod (in, 3) == 2));
%! end
%! assert ([B.M, B.Threshold, B.MinPhotons], [5, 5000, 20]);
%!test
%! % MinPhotons keeps the small burst; a threshold above every window finds none.
%! B = velquor_bursts (S, 'M', 5, 'Threshold', 5000, 'MinPhotons', 10);
%! assert (sum (B.Photons, 2), [40; 12; 25; 42]);
%! B = velquor_bursts (S, 'M', 5, 'Threshold', 1e6);
%! assert (size (B.Photons), [0 2]);
%! assert (size (B.Start), [0 1]);
%! % Fewer photons than a window, one channel.
%! B = velquor_bursts (struct ('Timestamps', {{[1; 2]}}), 'M', 5, 'MinPhotons', 0);
%! assert (size (B.Photons), [0 1]);
%!test
%! % The default threshold is six times the mean rate over the duration.
%! S.Experiment = struct ('Duration', 1);
%! B = velquor_bursts (S, 'M', 5);
%! assert (B.Threshold, 6 * 124);
%!test
%! cases = {{'M', 1}, 'M'; {'M', 2.5}, 'M'; {'Threshold', 0}, 'Threshold';
%!          {'MinPhotons', -1}, 'MinPhotons'; {'Window', 3}, 'options'};
%! for i = 1:rows (cases)
%!   try
%!     velquor_bursts (S, cases{i, 1}{:});
%!     error ('accepted case %d', i);
%!   catch err
%!     assert (err.identifier, ['velquor:velquor_bursts:' cases{i, 2}]);
%!   end
%! end
%!error <S must be a simulation> velquor_bursts (struct ('Counts', 1))
%!error <counts only> velquor_bursts (struct ('Timestamps', {{[], []}}, 'Options', struct ('Output', 'counts')))
%!error <finite times> velquor_bursts (struct ('Timestamps', {{[1; NaN]}}))
%!error id=velquor:velquor_bursts:Threshold velquor_bursts (struct ('Timestamps', {{[1; 2]}}), 'Threshold', {})
