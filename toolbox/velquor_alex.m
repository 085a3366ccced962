% -*- texinfo -*-
% @deftypefn  {} {@var{B} =} velquor_alex (@var{S})
% @deftypefnx {} {@var{B} =} velquor_alex (@var{S}, @var{Name}, @var{Value}, @dots{})
% Burst-wise FRET efficiency E and stoichiometry S of an alternating-laser
% measurement (us-ALEX or PIE/ns-ALEX), with the corrections alpha,
% delta, gamma and beta, and the donor-only and acceptor-only bursts.
%
% @var{S} is in the shape of @code{velquor_read_photon_hdf5}'s result:
% @code{Timestamps} of the donor and the acceptor channel (s), and for
% us-ALEX @code{AlexPeriod}, @code{AlexOffset} and
% @code{ExcitationPeriods} (one row [start stop] per laser, donor first,
% in seconds within the period), for ns-ALEX @code{Nanotimes} and
% @code{ExcitationPeriods} in seconds after the pulse.  Each photon goes to
% the laser whose row holds its phase mod (t - AlexOffset, AlexPeriod), or
% its nanotime, start included and stop excluded (a row whose start
% exceeds its stop wraps past the period's end); photons of neither are
% left out of the streams.  With @code{TimestampsUnit} (us-ALEX) or
% @code{TcspcUnit} (ns-ALEX) in @var{S} this is done in whole clock ticks
% or TCSPC bins, so that a photon on a period's first tick is not lost to
% rounding.  The four streams are DexDem, DexAem (donor
% excitation, donor and acceptor emission), AexAem and AexDem.
%
% Bursts are searched on all photons together with @code{velquor_bursts}
% and its options @code{'M'}, @code{'Threshold'} and @code{'MinPhotons'}
% (which it checks, under its own identifiers).
% In each burst, with n the photons of the streams less the background
% over the burst's duration:
% @verbatim
% F_DA = n_DA - alpha n_DD - delta n_AA
% E    = F_DA / (F_DA + gamma n_DD)
% S    = (F_DA + gamma n_DD) / (F_DA + gamma n_DD + n_AA / beta)
% @end verbatim
% with n_DD = DexDem, n_DA = DexAem, n_AA = AexAem; the raw values,
% ERaw = n_DA/(n_DA + n_DD) and SRaw = (n_DD + n_DA)/(n_DD + n_DA + n_AA),
% use the photons as counted.  Other options:
% @table @code
% @item 'Alpha'
% the leakage of donor photons into the acceptor channel (default 0).
% @item 'Delta'
% the acceptor's direct excitation by the donor laser, as DexAem photons
% per AexAem photon (default 0).
% @item 'Gamma'
% the ratio of the acceptor's to the donor's detected photons per
% excitation, (etaA phiA)/(etaD phiD) (default 1).
% @item 'Beta'
% the acceptor's excitation by the acceptor laser per the donor's by the
% donor laser, each over its laser's on-time (default 1): with it S of a
% molecule of one donor and one acceptor is 0.5.
% @item 'Background'
% the background of the four streams in counts/s, [DD DA AA AD] or one
% value for all (default 0).
% @item 'SRange'
% [lo hi] (default [0.2 0.8]): bursts with S > hi are donor-only, S < lo
% acceptor-only, the rest doubly labelled.
% @item 'Excitation'
% the excitation from @code{velquor_excitation}, for an @var{S} that does
% not carry its alternation (its @code{ExcitationPeriods} and, for
% us-ALEX, its @code{AlexPeriod} are used).
% @end table
%
% @var{B} holds, one row per burst, @code{Start}, @code{Stop},
% @code{Duration} (s); the photons of the streams @code{DexDem},
% @code{DexAem}, @code{AexAem}, @code{AexDem} and @code{Photons}, [DexDem
% DexAem], so that @code{velquor_fret} and @code{velquor_plot_fret} give
% the raw proximity ratio; @code{FDA}, @code{ERaw}, @code{SRaw}, @code{E}
% and @code{S} (NaN where a burst has no photon to divide by); the logical
% @code{DonorOnly}, @code{AcceptorOnly} and @code{Double}; and the
% search's @code{M}, @code{Threshold}, @code{MinPhotons}, the
% @code{Alternation} (@qcode{'usALEX'} or @qcode{'nsALEX'}) and the
% @code{Corrections} (a struct of @code{Alpha}, @code{Delta},
% @code{Gamma}, @code{Beta}, @code{Background}, @code{SRange}).
%
% @example
% % Ten bursts of a molecule at E = 0.5 in a us-ALEX trace of 100 us
% % periods: 60 donor-excited and 30 acceptor-excited photons a burst.
% rand ('seed', 2);
% n = 90; t0 = repelem ((1:10)' * 0.01, n);
% dex = repmat ([true(60, 1); false(30, 1)], 10, 1);
% t = t0 + 1e-4 * floor (10 * rand (10 * n, 1)) + 5e-5 * rand (10 * n, 1) + 5e-5 * ~ dex;
% acc = ~ dex | rand (10 * n, 1) < 0.5;
% S = struct ('Timestamps', {{sort(t(~ acc)), sort(t(acc))}}, 'AlexPeriod', 1e-4, ...
%             'AlexOffset', 0, 'ExcitationPeriods', [0 5e-5; 5e-5 1e-4]);
% B = velquor_alex (S, 'M', 10, 'Threshold', 1e4, 'MinPhotons', 50);
% [mean(B.E), mean(B.S)]          % about 0.5 and 0.67
% @end example
% @seealso{velquor_bursts, velquor_plot_alex, velquor_burst_lifetime, velquor_excitation}
% @end deftypefn

function B = velquor_alex (S, varargin)
  me = 'velquor_alex';
  if (nargin < 1)
    error ('velquor:velquor_alex:S', '%s: expected the photons S', me);
  end
  r = parse_options (me, struct ('Alpha', 0, 'Delta', 0, 'Gamma', 1, 'Beta', 1, 'Background', 0, ...
                                 'SRange', [0.2 0.8], 'Excitation', [], 'M', 10, ...
                                 'Threshold', [], 'MinPhotons', 30), varargin);
  require (r.Alpha, 'Alpha', {'numeric'}, {'real', 'scalar', 'nonnegative', 'finite'}, me);
  require (r.Delta, 'Delta', {'numeric'}, {'real', 'scalar', 'nonnegative', 'finite'}, me);
  require (r.Gamma, 'Gamma', {'numeric'}, {'real', 'scalar', 'positive', 'finite'}, me);
  require (r.Beta, 'Beta', {'numeric'}, {'real', 'scalar', 'positive', 'finite'}, me);
  require (r.Background, 'Background', {'numeric'}, {'real', 'vector', 'nonnegative', 'finite'}, me);
  if (~ any (numel (r.Background) == [1 4]))
    error ('velquor:velquor_alex:Background', ...
           '%s: ''Background'' takes one rate or four, [DD DA AA AD] in counts/s', me);
  end
  require (r.SRange, 'SRange', {'numeric'}, {'real', 'numel', 2, 'nondecreasing'}, me);
  [t, stream, ~, kind] = alex_streams (S, r.Excitation, me);

  % The search sees every photon; the fifth channel holds those of neither laser.
  streams = cell (1, 5);
  for k = 1:5
    streams{k} = t(stream == k);
  end
  search = struct ('Timestamps', {streams});
  if (isfield (S, 'Experiment') && isstruct (S.Experiment) && isfield (S.Experiment, 'Duration'))
    search.Experiment = struct ('Duration', S.Experiment.Duration);
  elseif (isfield (S, 'Duration'))
    search.Experiment = struct ('Duration', S.Duration);
  end
  found = velquor_bursts (search, 'M', r.M, 'Threshold', r.Threshold, 'MinPhotons', r.MinPhotons);

  counts = found.Photons(:, 1:4);
  bg = double (r.Background(:))' .* ones (1, 4);
  n = counts - found.Duration * bg;
  [a, d, g, b] = deal (double (r.Alpha), double (r.Delta), double (r.Gamma), double (r.Beta));
  nDD = n(:, 1);
  nDA = n(:, 2);
  nAA = n(:, 3);
  FDA = nDA - a * nDD - d * nAA;
  E = ratio (FDA, FDA + g * nDD);
  Sc = ratio (FDA + g * nDD, FDA + g * nDD + nAA / b);
  range = double (r.SRange);
  B = struct ('Start', found.Start, 'Stop', found.Stop, 'Duration', found.Duration, ...
              'DexDem', counts(:, 1), 'DexAem', counts(:, 2), 'AexAem', counts(:, 3), ...
              'AexDem', counts(:, 4), 'Photons', counts(:, 1:2), 'FDA', FDA, ...
              'ERaw', ratio (counts(:, 2), counts(:, 1) + counts(:, 2)), ...
              'SRaw', ratio (counts(:, 1) + counts(:, 2), sum (counts(:, 1:3), 2)), ...
              'E', E, 'S', Sc, 'DonorOnly', Sc > range(2), 'AcceptorOnly', Sc < range(1), ...
              'Double', Sc >= range(1) & Sc <= range(2), 'M', found.M, ...
              'Threshold', found.Threshold, 'MinPhotons', found.MinPhotons, ...
              'Alternation', kind, ...
              'Corrections', struct ('Alpha', a, 'Delta', d, 'Gamma', g, 'Beta', b, ...
                                     'Background', bg, 'SRange', range));
end

function q = ratio (x, y)
  q = x ./ y;
  q(y == 0) = NaN;
end

%!function S = fixture (kind, means, K, bg, seed)
%! % K bursts of 1 ms, 3 ms apart, of each row of MEANS, the mean photons of
%! % [DexDem DexAem AexAem AexDem outside] a burst, in turn; BG counts/s
%! % in each of the five streams everywhere.  us-ALEX: 100 us periods
%! % from an offset of 10 us, the donor laser on [0, 45) us, the acceptor
%! % [50, 95) us; ns-ALEX: nanotimes in [0, 22) and [25, 47) ns.
%! rand ('seed', seed);
%! randn ('seed', seed);
%! bursts = K * rows (means);
%! span = 3e-3 * (bursts + 1);
%! t = []; s = [];
%! for j = 1:bursts
%!   n = poissrnd_fixture (means(1 + mod (j - 1, rows (means)), :));
%!   t = [t; 3e-3 * j + 1e-3 * rand(sum (n), 1)];
%!   s = [s; repelem((1:5)', n(:))];
%! end
%! nb = poissrnd_fixture (bg * span * ones (1, 5));
%! t = [t; span * rand(sum (nb), 1)];
%! s = [s; repelem((1:5)', nb(:))];
%! u = rand (size (t));
%! laser = 1 + (s == 3 | s == 4);                  % 1 donor, 2 acceptor excitation
%! acceptor = s == 2 | s == 3;
%! if (strcmp (kind, 'usALEX'))
%!   phase = 45e-6 * u + 50e-6 * (laser - 1);
%!   phase(s == 5) = 45e-6 + 5e-6 * u(s == 5) + 50e-6 * (rand (nnz (s == 5), 1) < 0.5);
%!   t = 1e-4 * floor (t / 1e-4) + 10e-6 + phase;
%!   S = struct ('AlexPeriod', 1e-4, 'AlexOffset', 10e-6, 'ExcitationPeriods', [0 45e-6; 50e-6 95e-6]);
%! else
%!   nano = 22e-9 * u + 25e-9 * (laser - 1);
%!   nano(s == 5) = 22e-9 + 3e-9 * u(s == 5) + 25e-9 * (rand (nnz (s == 5), 1) < 0.5);
%!   S = struct ('ExcitationPeriods', [0 22e-9; 25e-9 47e-9], 'LaserRepetitionRate', 2e7);
%!   S.Nanotimes = {};
%! end
%! [t, order] = sort (t);
%! acceptor = acceptor(order);
%! S.Timestamps = {t(~ acceptor), t(acceptor)};
%! if (strcmp (kind, 'nsALEX'))
%!   nano = nano(order);
%!   S.Nanotimes = {nano(~ acceptor), nano(acceptor)};
%! end
%! S.MeasurementType = ['smFRET-' kind];
%! S.Duration = span;
%! S.Experiment = struct ('Duration', span);
%!endfunction

%!function n = poissrnd_fixture (lambda)
%! % Poisson draws by counting exponential arrivals (small means only).
%! n = zeros (size (lambda));
%! for i = 1:numel (lambda)
%!   if (lambda(i) > 500)
%!     n(i) = round (lambda(i) + sqrt (lambda(i)) * randn ());
%!   else
%!     n(i) = find (cumsum (-log (rand (4 * ceil (lambda(i)) + 40, 1))) > lambda(i), 1) - 1;
%!   end
%! end
%!endfunction

%!test
%! % Theory: a molecule of E = 0.4 whose donor gives X = 200 photons a burst
%! % under the donor laser, at the excitation ratio Y = beta gamma X that
%! % makes S = 0.5; a donor-only (S = 1, raw ratio alpha/(1+alpha)) and an
%! % acceptor-only molecule (S = 0), through leakage, direct excitation and
%! % gamma.  Expected photons a burst: DD = X(1-E), DA = gamma X E + alpha DD
%! % + delta AA, AA = Y; and 4 photons outside both lasers' periods.
%! [a, d, g, b, Et, X] = deal (0.1, 0.08, 0.7, 0.9, 0.4, 200);
%! Y = b * g * X;
%! means = [X*(1-Et), g*X*Et + a*X*(1-Et) + d*Y, Y, 2, 4;   % doubly labelled
%!          X, a*X, 0, 0, 4;                                % donor only
%!          0, d*150, 150, 0, 4];                           % acceptor only
%! for kind = {'usALEX', 'nsALEX'}
%!   for bg = [0 3000]
%!     S = fixture (kind{1}, means, 150, bg, 7);
%!     B = velquor_alex (S, 'Alpha', a, 'Delta', d, 'Gamma', g, 'Beta', b, 'Background', bg, ...
%!                       'M', 15, 'Threshold', 4e4, 'MinPhotons', 50);
%!     assert (B.Alternation, kind{1});
%!     assert (numel (B.E), 450);
%!     type = 1 + mod ((0:449)', 3);              % the bursts in turn
%!     % Every burst is sorted into its class.
%!     assert ([B.Double(type == 1), B.DonorOnly(type == 2), B.AcceptorOnly(type == 3)], true (150, 3));
%!     one = type == 1;
%!     assert (mean (B.E(one)), Et, 0.015);
%!     assert (mean (B.S(one)), 0.5, 0.015);
%!     assert (mean (B.S(type == 2)), 1, 0.01);
%!     assert (mean (B.S(type == 3)), 0, 0.015);
%!     if (bg == 0)
%!       % The streams' photons, and the photons outside both periods left out.
%!       assert (mean ([B.DexDem(one), B.DexAem(one), B.AexAem(one), B.AexDem(one)]), means(1, 1:4), 3);
%!       assert (mean (B.ERaw(type == 2)), a / (1 + a), 0.005);
%!       assert (B.Photons, [B.DexDem, B.DexAem]);
%!       assert (B.ERaw, B.DexAem ./ (B.DexDem + B.DexAem));
%!       assert (B.SRaw(one), (B.DexDem(one) + B.DexAem(one)) ./ (B.DexDem(one) + B.DexAem(one) + B.AexAem(one)));
%!     end
%!   end
%! end

%!shared T
%! % One burst of 40 photons 1 us apart at the phases 0.5, 1.5, ... 9.5 us
%! % of a 10 us period, even ones in the donor channel, odd ones in the acceptor.
%! t = 1e-3 + ((0:39)' + 0.5) * 1e-6;
%! T = struct ('Timestamps', {{t(1:2:end), t(2:2:end)}}, 'AlexPeriod', 1e-5, 'AlexOffset', 0, ...
%!             'ExcitationPeriods', [8e-6 3e-6; 4e-6 7e-6]);
%!test
%! % The donor's period wraps past the period's end: phases 8-9 and 0-2 us
%! % are the donor's, 4-6 the acceptor's, 3 and 7 neither.
%! B = velquor_alex (T, 'M', 5, 'Threshold', 1e5, 'MinPhotons', 10);
%! assert ([B.DexDem, B.DexAem, B.AexAem, B.AexDem], [12 8 4 8]);
%! % The alternation from velquor_excitation: donor [0, 4), acceptor [4, 10) us.
%! exc = velquor_excitation ('Alternation', 'usALEX', 'Periods', [4e-6 6e-6]);
%! B = velquor_alex (rmfield (T, {'AlexPeriod', 'ExcitationPeriods'}), 'Excitation', exc, ...
%!                   'M', 5, 'Threshold', 1e5, 'MinPhotons', 10);
%! assert ([B.DexDem, B.DexAem, B.AexAem, B.AexDem], [8 8 12 12]);
%! assert (B.Corrections, struct ('Alpha', 0, 'Delta', 0, 'Gamma', 1, 'Beta', 1, ...
%!                                'Background', [0 0 0 0], 'SRange', [0.2 0.8]));
%!test
%! % Photons on the first and the last tick of the donor's period, late in
%! % a long measurement, where seconds alone put a tenth of them outside.
%! unit = 12.5e-9;
%! k = (1:2000)' * 12345;                 % periods up to 20 min into the measurement
%! ticks = [k * 4000 + 700 + 2180; k * 4000 + 700 + 3899];
%! t = sort (ticks) * unit;
%! U = struct ('Timestamps', {{t, zeros(0, 1)}}, 'TimestampsUnit', unit, 'AlexPeriod', 4000 * unit, ...
%!             'AlexOffset', 700 * unit, 'ExcitationPeriods', [2180 3900; 200 1800] * unit);
%! B = velquor_alex (U, 'M', 2, 'Threshold', realmin, 'MinPhotons', 0);
%! assert ([B.DexDem, B.DexAem, B.AexAem, B.AexDem], [numel(t) 0 0 0]);
%! % Nanotimes are the starts of their TCSPC bins: bin 1562 (24.992 ns)
%! % starts before the acceptor's pulse at 25 ns, bin 1563 after it.
%! N = struct ('Timestamps', {{[1; 2; 3], zeros(0, 1)}}, 'Nanotimes', {{[1561; 1562; 1563] * 16e-12, zeros(0, 1)}}, ...
%!             'TcspcUnit', 16e-12, 'ExcitationPeriods', [0 25e-9; 25e-9 50e-9]);
%! B = velquor_alex (N, 'M', 2, 'Threshold', realmin, 'MinPhotons', 0);
%! assert ([B.DexDem, B.AexDem], [2 1]);
%!test
%! cases = {{'Alpha', -1}, 'Alpha'; {'Delta', NaN}, 'Delta'; {'Gamma', 0}, 'Gamma';
%!          {'Beta', Inf}, 'Beta'; {'Background', [1 2 3]}, 'Background';
%!          {'Background', -1}, 'Background'; {'SRange', [0.8 0.2]}, 'SRange';
%!          {'Excitation', velquor_excitation()}, 'Excitation'; {'Excitation', 3}, 'Excitation';
%!          {'Colour', 1}, 'options'};
%! for i = 1:rows (cases)
%!   try
%!     velquor_alex (T, cases{i, 1}{:});
%!     error ('accepted case %d', i);
%!   catch err
%!     assert (err.identifier, ['velquor:velquor_alex:' cases{i, 2}], sprintf ('case %d: %s', i, err.message));
%!   end
%! end
%! bad = {rmfield(T, 'ExcitationPeriods'), setfield(T, 'Timestamps', {[1; 2]}), ...
%!        setfield(T, 'AlexPeriod', 0), setfield(T, 'ExcitationPeriods', [0 1]), ...
%!        setfield(T, 'MeasurementType', 'smFRET-nsALEX')};
%! for i = 1:numel (bad)
%!   try
%!     velquor_alex (bad{i});
%!     error ('accepted S %d', i);
%!   catch err
%!     assert (err.identifier, 'velquor:velquor_alex:S', sprintf ('S %d: %s', i, err.message));
%!   end
%! end
