% -*- texinfo -*-
% @deftypefn  {} {[@var{tau}, @var{G}, @var{se}, @var{Gs}] =} velquor_correlate (@var{x}, @var{y}, 'BinTime', @var{dt})
% @deftypefnx {} {[@var{tau}, @var{G}, @var{se}] =} velquor_correlate (@var{t}, @var{u}, 'Timestamps', true, 'BinTime', @var{dt}, @dots{})
% @deftypefnx {} {[@dots{}] =} velquor_correlate (@dots{}, @var{name}, @var{value}, @dots{})
% Multiple-tau correlation of photon counts or of photon arrival times.
%
% @var{x} and @var{y} are count traces in bins of @var{dt} seconds (vectors
% of equal length, such as columns of @code{S.Counts});
% @var{y} empty gives the autocorrelation of @var{x}, otherwise the
% cross-correlation
%
% @display
% G(tau) = <x(t) y(t+tau)> / (<x(t)> <y(t+tau)>) - 1,
% @end display
%
% @noindent
% where the averages run over the pairs of bins tau apart, and <x(t)> and
% <y(t+tau)> are the means of the earlier and of the later members of those
% pairs (which removes the bias of dividing by the whole trace's means).
%
% The lags double in width: the first octave has the lags 1 .. 2L bins,
% each further octave L lags of twice the width, computed on the trace
% summed in bins of that width (L = 'LagsPerOctave', 8 or 16).
% @var{tau}(1) is one bin; @var{tau}, @var{G} and @var{se} are columns.
%
% With 'Timestamps' true, @var{t} and @var{u} are photon arrival times in
% seconds (sorted, such as @code{S.Timestamps@{1@}}); a photon at time t
% counts in the bin that holds it, (k-1)dt < t <= k dt, and the result is
% that of the binned trace, computed from the photons alone without
% binning the whole trace.
%
% @var{se} is the standard error of each G, from the spread of G over
% 'Segments' equal pieces of the trace (std/sqrt(pieces)); NaN where fewer
% than two pieces hold the lag.  @var{Gs} holds those pieces' G, one
% column each: @code{velquor_fit_fcs} fits them for honest errors of its
% parameters (the errors of neighbouring lags are correlated).
%
% Options:
% @table @code
% @item 'BinTime'
% bin width dt in seconds (required).
% @item 'LagsPerOctave'
% 8 (default) or 16.
% @item 'MaxLag'
% largest lag in seconds; default a twentieth of the trace.
% @item 'Segments'
% pieces for the standard errors, default 10.
% @item 'Duration'
% length of the trace in seconds for timestamps; default the end of the
% last photon's bin.
% @end table
%
% The options are read, and the sums run, in the MEX-function
% @code{mtcorrelate}, pieces included, in one pass over the trace: a
% sparse trace (and photon times) over its occupied bins only, so that the
% cost follows the photons, a dense one bin by bin.  Option names match in
% any case; a struct may stand for name-value pairs.
%
% @example
% x = double (poisdraw (single (0.2 * ones (1e5, 1))));   % uncorrelated: G near 0
% [tau, G, se] = velquor_correlate (x, [], 'BinTime', 1e-6);
% [tau(1:3), G(1:3), se(1:3)]
% @end example
% @seealso{velquor_fit_fcs, velquor_theory, mtcorrelate}
% @end deftypefn

function [tau, G, se, Gs] = velquor_correlate (x, y, varargin)
  if (nargin < 2)
    error ('velquor:velquor_correlate:nargin', ...
           'velquor_correlate: expected X, Y and options (Y = [] for the autocorrelation)');
  end
  % The options are read and checked in the MEX-function alone, with the
  % trace, in one call: an Octave-language reading cost a tenth of a
  % millisecond a call, a fifth of a dense trace's correlation. The
  % standard errors are formed only where they are asked for. Octave puts
  % the MEX-function's name before its messages, which are this one's.
  try
    if (nargout > 2 && (isargout (3) || isargout (4)))
      [tau, G, se, Gs] = mtcorrelate (x, y, varargin);
    else
      [tau, G] = mtcorrelate (x, y, varargin);
    end
  catch err
    if (strncmp (err.message, 'mtcorrelate: ', 13))
      err = struct ('message', err.message(14:end), 'identifier', err.identifier);
    end
    rethrow (err);
  end
end

%!function [lag, G] = reference (x, y, L, maxlag)
%! % The definition, bin by bin: block sums of width w, then for each lag q
%! % the pairs of blocks q apart.
%! lag = []; G = [];
%! w = 1; a = x(:); b = y(:); level = 0;
%! while (true)
%!   M = numel (a);
%!   if (level == 0) qs = 1:2*L; else qs = L+1:2*L; end
%!   for q = qs
%!     if (q * w > maxlag || q >= M) return; end
%!     p = M - q;
%!     e = a(1:p); l = b(1+q:M);
%!     lag(end+1, 1) = q * w;
%!     G(end+1, 1) = (sum (e .* l) / p) / ((sum (e) / p) * (sum (l) / p)) - 1;
%!   end
%!   M2 = floor (M / 2);
%!   a = a(1:2:2*M2) + a(2:2:2*M2); b = b(1:2:2*M2) + b(2:2:2*M2);
%!   w = 2 * w; level = level + 1;
%! end
%!endfunction

%!test
%! % Against the definition, auto and cross, 8 and 16 lags per octave, an
%! % odd trace length so that blocks are dropped at every level.
%! clear poisdraw; rand ('state', 1); randn ('state', 1);
%! n = 30011;
%! s = filter (ones (1, 40) / 40, 1, rand (n, 1));
%! x = double (poisdraw (single (3 * s))); y = double (poisdraw (single (2 * s + 0.1)));
%! for L = [8 16]
%!   [tau, G] = velquor_correlate (x, [], 'BinTime', 2e-6, 'LagsPerOctave', L, 'MaxLag', 1);
%!   [lag, Gr] = reference (x, x, L, n);
%!   assert (tau, lag * 2e-6, 1e-15);
%!   assert (G, Gr, 1e-12);
%!   [tau, G] = velquor_correlate (x, y, 'BinTime', 1, 'LagsPerOctave', L, 'MaxLag', 3000);
%!   [lag, Gr] = reference (x, y, L, 3000);
%!   assert (tau, lag);
%!   assert (G, Gr, 1e-12);
%! end
%! assert (tau(1:33)', [1:32, 34]);
%! % A sparse trace takes the correlator's other way, photon by photon
%! % instead of bin by bin (the timestamps below compare the two ways).
%! keep = rand (n, 1) < 0.03;
%! [tau, G] = velquor_correlate (x .* keep, y .* keep, 'BinTime', 1, 'MaxLag', 3000);
%! [lag, Gr] = reference (x .* keep, y .* keep, 8, 3000);
%! assert (G, Gr, 1e-12);
%! % Each piece behind the standard errors is the correlation of that
%! % stretch of the trace alone; lags longer than a piece are NaN there.
%! [~, G, se, Gs] = velquor_correlate (x, y, 'BinTime', 1, 'MaxLag', 5000, 'Segments', 7);
%! piece = floor (n / 7);
%! for k = [1 4 7]
%!   part = (k - 1) * piece + (1:piece);
%!   [~, Gk] = velquor_correlate (x(part), y(part), 'BinTime', 1, 'MaxLag', piece - 1);
%!   assert (Gs(1:numel (Gk), k), Gk, 1e-12);
%!   assert (all (isnan (Gs(numel (Gk) + 1:end, k))));
%! end
%! assert (numel (Gk) < numel (G));
%! assert (tau(end) <= 3000 && tau(end) + 32 * 2 ^ floor (log2 (tau(end) / 32) + 1) > 3000);


%!test
%! % Photon times give exactly the correlation of their binned trace, with
%! % photons on bin edges in the earlier bin.  (The trace is dense, the
%! % photons sparse: the correlator's two ways agree.)
%! rand ('state', 2);
%! dt = 0.5;
%! edges = (1:50)' * dt;
%! shared = 0.1 + floor (rand (300, 1) * 100);
%! t = sort ([rand(4000, 1) * 3000; edges; shared]);
%! u = sort (rand (3000, 1) * 2999);
%! bins = 6001;
%! x = accumarray (ceil (t / dt), 1, [bins 1]);
%! y = accumarray (ceil (u / dt), 1, [bins 1]);
%! [tau1, G1, se1] = velquor_correlate (x, y, 'BinTime', dt);
%! [tau2, G2, se2] = velquor_correlate (t, u, 'Timestamps', true, 'BinTime', dt, 'Duration', bins * dt);
%! assert (tau2, tau1);
%! assert (G2, G1, 1e-13);
%! assert (se2, se1, 1e-12);
%! [~, G3] = velquor_correlate (t, [], 'Timestamps', true, 'BinTime', dt, 'Duration', bins * dt);
%! [~, G4] = velquor_correlate (x, [], 'BinTime', dt);
%! assert (G3, G4, 1e-13);
%! % Any empty numeric Y is the autocorrelation.
%! [~, G5] = velquor_correlate (t, zeros (0, 3), 'Timestamps', true, 'BinTime', dt, 'Duration', bins * dt);
%! [~, G6] = velquor_correlate (x, single (zeros (1, 0)), 'BinTime', dt);
%! assert ({G5, G6}, {G3, G4});

%!test
%! % Direction: y copies x 12 bins later, so G(x, y) peaks at +12 bins
%! % (at 1/p - 1 = 19) and G(y, x) does not.
%! rand ('state', 3);
%! x = double (rand (20000, 1) < 0.05);
%! y = [zeros(12, 1); x(1:end-12)];
%! [tau, G] = velquor_correlate (x, y, 'BinTime', 1);
%! [~, i] = max (G);
%! assert (tau(i), 12);
%! assert (G(i) > 15);
%! [~, Gyx] = velquor_correlate (y, x, 'BinTime', 1);
%! assert (max (abs (Gyx)) < 0.3);

%!test
%! % Uncorrelated counts: G is zero within its standard error, and the
%! % errors are right in size (about 99.7% within 3 se, few within 0.1 se).
%! clear poisdraw; randn ('state', 4); rand ('state', 4);
%! x = double (poisdraw (single (0.3 * ones (4e5, 1))));
%! [tau, G, se] = velquor_correlate (x, [], 'BinTime', 1, 'MaxLag', 2e4);
%! z = G ./ se;
%! assert (all (isfinite (z)));
%! [~, ~, se2, Gs] = velquor_correlate (x, [], 'BinTime', 1, 'MaxLag', 2e4);
%! assert (size (Gs), [numel(G), 10]);
%! assert (se2, std (Gs, 0, 2) / sqrt (10), 1e-15);
%! assert (mean (abs (z) < 3) > 0.95);
%! assert (mean (abs (z) < 0.1) < 0.2);
%! % The error of the first lag, against Poisson theory: the products
%! % x(t)x(t+1) have variance mu^2 + 2 mu^3.
%! mu = 0.3;
%! assert (se(1), sqrt ((1 + 2 * mu) / (4e5 * mu ^ 2)), 0.5 * sqrt ((1 + 2 * mu) / (4e5 * mu ^ 2)));

%!test
%! % Short traces: lags stop where a level has no pair; a constant trace
%! % correlates to zero; an empty channel gives NaN, not an error.
%! [tau, G] = velquor_correlate (ones (5, 1), [], 'BinTime', 1, 'MaxLag', 100);
%! assert (tau', 1:4);
%! assert (G', zeros (1, 4));
%! [tau, G] = velquor_correlate (zeros (50, 1), [], 'BinTime', 1);
%! assert (all (isnan (G)));

%!test
%! % Options of other numeric classes, in any case, repeated (the last
%! % holds), give what their plain spelling gives, in doubles.
%! clear poisdraw; rand ('state', 3); randn ('state', 3);
%! x = double (poisdraw (single (2 * rand (5000, 1))));
%! [tau, G] = velquor_correlate (x, [], 'BinTime', 1, 'MaxLag', 300);
%! for opts = {{'bintime', single(1), 'MAXLAG', int16(300)}, {'BinTime', 1, 'MaxLag', 5, 'MaxLag', 300}, ...
%!             {'BinTime', 1, 'MaxLag', 300, 'Timestamps', 0, 'LagsPerOctave', int8(8), 'Segments', single(3)}, ...
%!             {struct('BinTime', 1, 'MaxLag', 300)}}
%!   [tau2, G2] = velquor_correlate (x, [], opts{1}{:});
%!   assert (isa (tau2, 'double') && isequal (tau2, tau) && isequal (G2, G));
%! end
%!error <'BinTime' is required> velquor_correlate (1:10, [])
%!error id=velquor:velquor_correlate:LagsPerOctave velquor_correlate (1:10, [], 'BinTime', 1, 'LagsPerOctave', 4)
%!error id=velquor:velquor_correlate:LagsPerOctave velquor_correlate (1:10, [], 'BinTime', 1, 'LagsPerOctave', struct ())
%!error id=velquor:velquor_correlate:Timestamps velquor_correlate (1:10, [], 'BinTime', 1, 'Timestamps', NaN)
%!error id=velquor:velquor_correlate:Timestamps velquor_correlate (1:10, [], 'BinTime', 1, 'Timestamps', 1i)
%!error id=velquor:velquor_correlate:y velquor_correlate (1:10, {}, 'BinTime', 1)
%!error id=velquor:velquor_correlate:y velquor_correlate (1:10, {}, 'BinTime', 1, 'Timestamps', true)
%!error <same length> velquor_correlate (1:10, 1:9, 'BinTime', 1)
%!error id=velquor:velquor_correlate:x velquor_correlate ([1 -1 2], [], 'BinTime', 1)
%!error <sorted> velquor_correlate ([3 1 2], [], 'BinTime', 1, 'Timestamps', true)
%!error <beyond> velquor_correlate ([1 2 30], [], 'BinTime', 1, 'Timestamps', true, 'Duration', 10)
%!error id=velquor:velquor_correlate:options velquor_correlate (1:10, [], 'BinTime', 1, 'Bogus', 1)
%!error <^velquor_correlate: 'LagsPerOctave' must be 8 or 16> velquor_correlate (1:10, [], 'BinTime', 1, 'LagsPerOctave', 9)
%!error id=velquor:velquor_correlate:options velquor_correlate (1:10, [], 8, 5)
