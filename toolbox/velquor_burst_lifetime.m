% -*- texinfo -*-
% @deftypefn  {} {@var{L} =} velquor_burst_lifetime (@var{S}, @var{B}, 'IRF', @var{irf})
% @deftypefnx {} {@var{L} =} velquor_burst_lifetime (@dots{}, @var{Name}, @var{Value})
% The donor's lifetime in each burst, from the mean nanotime of its
% donor-excited donor photons, for the plot of E against the lifetime.
%
% @var{S} holds the photons with their @code{Nanotimes} (seconds after
% the donor's pulse) and @var{B} its bursts from @code{velquor_alex}.  A
% burst's DexDem photons (those of its span sorted to the donor laser and
% the donor channel) have the mean nanotime m; its lifetime tau_DA is the
% one whose decay gives that mean over the donor laser's period of the
% nanotimes: the decay reconvolved with the IRF, wrapped over the laser
% period T, and cut to that period (as in @code{velquor_fit_lifetime}),
% so that neither a long decay nor a short PIE window biases it.  With
% @code{TcspcUnit} in @var{S} the nanotimes are taken as the starts of
% their TCSPC bins, as Photon-HDF5 stores them.  Background photons are
% not told apart.
%
% Options:
% @table @code
% @item 'IRF'
% required: a Gaussian's standard deviation in seconds (with
% @code{IRFOffset}, its centre, default 0), or the excitation from
% @code{velquor_excitation} whose IRF is Gaussian.
% @item 'Period'
% the laser period T in seconds (default 1/@code{S.LaserRepetitionRate},
% or the excitation's).
% @item 'TauD'
% the donor's lifetime without FRET, in seconds: gives @code{ELifetime}.
% @item 'Excitation'
% as for @code{velquor_alex}, for an @var{S} without its alternation.
% @end table
%
% @var{L} holds, one row per burst, @code{TauDA} (s; NaN for a burst
% without DexDem photons or whose mean no lifetime gives), @code{Photons}
% (its DexDem photons), @code{MeanNanotime} (s), @code{E} (the burst's
% corrected E from @var{B}); and @code{TauD}, with, when it is given,
% @code{TauRatio} = tau_DA/tau_D and @code{ELifetime} = 1 - tau_DA/tau_D.
% For static FRET the bursts lie on the line tau_DA/tau_D = 1 - E;
% @code{velquor_plot_alex (B, 'Lifetime', L)} draws them against it.
%
% @example
% % PIE at 20 MHz: bursts of a donor with tau_DA = 2 ns behind a 100 ps IRF at 1 ns.
% rand ('seed', 3); randn ('seed', 3);
% t = repelem ((1:20)' * 1e-2, 100) + 1e-3 * rand (2000, 1);
% nano = mod (1e-9 + 1e-10 * randn (2000, 1) - 2e-9 * log (rand (2000, 1)), 50e-9);
% acc = rand (2000, 1) < 0.3;
% nano(acc) = 25e-9 + 20e-9 * rand (nnz (acc), 1);   % acceptor photons, acceptor laser
% [t, order] = sort (t); nano = nano(order); acc = acc(order);
% S = struct ('Timestamps', {{t(~ acc), t(acc)}}, 'Nanotimes', {{nano(~ acc), nano(acc)}}, ...
%             'ExcitationPeriods', [0 25e-9; 25e-9 50e-9], 'LaserRepetitionRate', 20e6);
% B = velquor_alex (S, 'Threshold', 2e4);
% L = velquor_burst_lifetime (S, B, 'IRF', 1e-10, 'IRFOffset', 1e-9, 'TauD', 4e-9);
% median (L.TauDA)            % about 2e-9
% @end example
% @seealso{velquor_alex, velquor_fit_lifetime, velquor_plot_alex}
% @end deftypefn

function L = velquor_burst_lifetime (S, B, varargin)
  me = 'velquor_burst_lifetime';
  if (nargin < 2)
    error ('velquor:velquor_burst_lifetime:nargin', '%s: expected the photons S and the bursts B', me);
  end
  if (~ (isstruct (B) && isscalar (B) && all (isfield (B, {'Start', 'Stop', 'E'}))))
    error ('velquor:velquor_burst_lifetime:B', '%s: B must be the bursts from velquor_alex', me);
  end
  r = parse_options (me, struct ('IRF', [], 'IRFOffset', 0, 'Period', [], 'TauD', [], ...
                                 'Excitation', []), varargin);
  [t, stream, nano, kind] = alex_streams (S, r.Excitation, me);
  if (~ strcmp (kind, 'nsALEX') && ~ isfield (S, 'Nanotimes'))
    error ('velquor:velquor_burst_lifetime:S', '%s: S has no nanotimes', me);
  end
  T = period (S, r, me);
  if (isempty (r.IRF))
    error ('velquor:velquor_burst_lifetime:IRF', '%s: ''IRF'' is required', me);
  end
  if (isnumeric (r.IRF) && ~ isscalar (r.IRF))
    error ('velquor:velquor_burst_lifetime:IRF', '%s: the IRF must be a Gaussian here', me);
  end
  irf = alex_irf (r.IRF, r.IRFOffset, 1, 1, me);
  if (~ strcmp (irf.Kind, 'gaussian'))
    error ('velquor:velquor_burst_lifetime:IRF', '%s: the IRF must be a Gaussian here', me);
  end
  tauD = NaN;
  if (~ isempty (r.TauD))
    require (r.TauD, 'TauD', {'numeric'}, {'real', 'scalar', 'positive', 'finite'}, me);
    tauD = double (r.TauD);
  end

  % The donor laser's period of the nanotimes, within [0, T).
  window = [0, T];
  if (strcmp (kind, 'nsALEX'))
    if (isempty (r.Excitation))
      window = double (S.ExcitationPeriods(1, :));
    else
      window = r.Excitation.ExcitationPeriods(1, :);
    end
  end
  if (isfield (S, 'TcspcUnit'))
    u = double (S.TcspcUnit);
    lead = 0;                  % a nanotime is the start of its bin
  else
    u = T / 4096;
    lead = 0.5;                % nanotimes in continuous time: the bins' centres
  end

  % Each DexDem photon's burst: the last start at or before it, if it is
  % not past that burst's stop.
  start = B.Start(:);
  stop = B.Stop(:);
  nb = numel (start);
  sum_t = zeros (nb, 1);
  count = zeros (nb, 1);
  pick = stream == 1 & isfinite (nano);
  if (nb > 0 && any (pick))
    tt = t(pick);
    nn = nano(pick);
    id = interp1 ([start; realmax], (1:nb + 1)', tt, 'previous');
    in = ~ isnan (id) & id <= nb;
    in(in) = tt(in) <= stop(id(in));
    sum_t = accumarray (id(in), nn(in), [nb 1]);
    count = accumarray (id(in), 1, [nb 1]);
  end
  m = sum_t ./ count;
  taus = mean_to_tau (m, window, u, lead, T, irf);
  L = struct ('TauDA', taus, 'Photons', count, 'MeanNanotime', m, 'E', B.E(:), 'TauD', tauD, ...
              'TauRatio', taus / tauD, 'ELifetime', 1 - taus / tauD);
end

function T = period (S, r, me)
  if (~ isempty (r.Period))
    require (r.Period, 'Period', {'numeric'}, {'real', 'scalar', 'positive', 'finite'}, me);
    T = double (r.Period);
  elseif (isstruct (r.Excitation) && isfield (r.Excitation, 'LaserPeriod') && isfinite (r.Excitation.LaserPeriod))
    T = r.Excitation.LaserPeriod;
  elseif (isstruct (r.IRF) && isfield (r.IRF, 'LaserPeriod') && isfinite (r.IRF.LaserPeriod))
    T = r.IRF.LaserPeriod;
  elseif (isfield (S, 'LaserRepetitionRate'))
    T = 1 / double (S.LaserRepetitionRate);
  else
    error ('velquor:velquor_burst_lifetime:Period', ...
           '%s: give the laser ''Period'' (S has no LaserRepetitionRate)', me);
  end
end

% The lifetimes whose decays have the mean nanotimes M within WINDOW: the
% model's mean over a grid of lifetimes, interpolated.
function taus = mean_to_tau (m, window, u, lead, T, irf)
  k = (floor (window(1) / u + 1e-9):ceil (window(2) / u - 1e-9) - 1)';
  grid = logspace (log10 (u / 20), log10 (100 * T), 400)';
  means = zeros (size (grid));
  for i = 1:numel (grid)
    P = alex_decay (grid(i), k, u, T, irf);
    means(i) = sum (P .* (k + lead)) * u / sum (P);
  end
  % The mean grows with the lifetime until the window is evenly filled;
  % lifetimes far below the IRF's width change it by rounding only.
  [~, last] = max (means);
  [means, keep] = unique (means(1:last));
  taus = interp1 (means, grid(keep), m, 'pchip', NaN);
  taus(m < means(1) | m > means(end)) = NaN;
end

%!test
%! % Theory: for static FRET, E from the donor's lifetime, 1 - tau_DA/tau_D,
%! % is the intensity E at gamma = 1.  PIE at 20 MHz with the acceptor's
%! % pulse at 25 ns: a donor of tau_D = 8 ns loses 1.5% (E = 0.25) of its
%! % photons past the window, which cuts the mean nanotime by 0.4 ns.
%! % Nanotimes in 16 ps TCSPC bins, a 150 ps IRF at 1 ns.
%! rand ('state', 4);
%! randn ('state', 4);
%! [T, delay, u, mu, sigma, tauD] = deal (50e-9, 25e-9, 16e-12, 1e-9, 150e-12, 8e-9);
%! E = [0.25; 0.6];
%! K = 100;                                         % bursts of each E, in turn
%! which = 1 + mod ((0:2 * K - 1)', 2);
%! nd = 250;                                        % donor-excited photons a burst
%! na = 120;                                        % acceptor-excited
%! t0 = repelem ((1:2 * K)' * 3e-3, nd + na);
%! Eb = repelem (E(which), nd + na);
%! dex = repmat ([true(nd, 1); false(na, 1)], 2 * K, 1);
%! t = t0 + 1e-3 * rand (size (t0));
%! acc = ~ dex | rand (size (t0)) < Eb;
%! nano = mod (mu + sigma * randn (size (t0)) - tauD * (1 - Eb) .* log (rand (size (t0))), T);
%! nano(dex & acc) = mu + (delay - 2 * mu) * rand (nnz (dex & acc), 1);
%! nano(~ dex) = delay + mu + (T - delay - 2 * mu) * rand (nnz (~ dex), 1);
%! nano = floor (nano / u) * u;
%! [t, order] = sort (t);
%! nano = nano(order);
%! acc = acc(order);
%! S = struct ('Timestamps', {{t(~ acc), t(acc)}}, 'Nanotimes', {{nano(~ acc), nano(acc)}}, ...
%!             'TcspcUnit', u, 'ExcitationPeriods', [0 delay; delay T], ...
%!             'LaserRepetitionRate', 1 / T, 'MeasurementType', 'smFRET-nsALEX');
%! B = velquor_alex (S, 'Threshold', 5e4, 'MinPhotons', 100);
%! assert (numel (B.E), 2 * K);
%! L = velquor_burst_lifetime (S, B, 'IRF', sigma, 'IRFOffset', mu, 'TauD', tauD);
%! assert (L.Photons, B.DexDem);
%! assert (L.E, B.E);
%! for i = 1:2
%!   one = which == i;
%!   assert (mean (L.ELifetime(one)), E(i), 0.015);
%!   assert (mean (L.ELifetime(one)), mean (B.E(one)), 0.015);
%! end
%! assert (L.TauRatio, L.TauDA / tauD);
%! % The excitation gives the IRF and the period alike.
%! exc = velquor_excitation ('Kind', 'pulsed', 'RepetitionRate', 1 / T, 'IRF', sigma, ...
%!                           'IRFOffset', mu, 'Alternation', 'PIE', 'Delay', delay);
%! L2 = velquor_burst_lifetime (rmfield (S, 'LaserRepetitionRate'), B, 'IRF', exc, 'Excitation', exc);
%! assert (L2.TauDA, L.TauDA, 1e-12);
%! assert (isnan (L2.TauD) && all (isnan (L2.ELifetime)));

%!test
%! S = struct ('Timestamps', {{[1; 2], [1.5]}}, 'Nanotimes', {{[1e-9; 2e-9], 3e-8}}, ...
%!             'ExcitationPeriods', [0 25e-9; 25e-9 50e-9], 'LaserRepetitionRate', 2e7);
%! B = struct ('Start', 0.5, 'Stop', 2.5, 'E', 0.2);
%! L = velquor_burst_lifetime (S, B, 'IRF', 1e-10);
%! assert ([L.Photons, L.MeanNanotime], [2, 1.5e-9], 1e-20);
%! assert (L.TauDA > 1.2e-9 && L.TauDA < 1.8e-9);
%! cases = {{}, 'IRF'; {'IRF', 0}, 'IRF'; {'IRF', [1 2]}, 'IRF'; {'IRF', 1e-10, 'TauD', 0}, 'TauD';
%!          {'IRF', 1e-10, 'Period', -1}, 'Period'; {'IRF', 1e-10, 'Tau', 1}, 'options'};
%! for i = 1:rows (cases)
%!   try
%!     velquor_burst_lifetime (S, B, cases{i, 1}{:});
%!     error ('accepted case %d', i);
%!   catch err
%!     assert (err.identifier, ['velquor:velquor_burst_lifetime:' cases{i, 2}], sprintf ('case %d: %s', i, err.message));
%!   end
%! end
%!error id=velquor:velquor_burst_lifetime:B velquor_burst_lifetime (struct ('Timestamps', {{1, 2}}), struct ('E', 1))
%!error id=velquor:velquor_burst_lifetime:nargin velquor_burst_lifetime (1)
