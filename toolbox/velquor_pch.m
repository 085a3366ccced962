% -*- texinfo -*-
% @deftypefn  {} {[@var{n}, @var{p}, @var{Q}, @var{Qse}] =} velquor_pch (@var{counts})
% @deftypefnx {} {[@dots{}] =} velquor_pch (@var{counts}, 'Segments', @var{K})
% Photon counting histogram and Mandel's Q of a count trace.
%
% @var{counts} is a vector of whole counts per bin (such as a column of
% @code{S.Counts}).  @var{n} = 0 .. max(counts) and @var{p}(i) is the
% fraction of bins holding @var{n}(i) counts (columns).  Mandel's
%
% @display
% Q = var(counts) / mean(counts) - 1
% @end display
%
% @noindent
% is 0 for Poisson counts and positive when the rate itself fluctuates,
% as it does when molecules move through the detection profile.
% @var{Qse} is its standard error from the spread of Q over @var{K}
% consecutive equal pieces of the trace ('Segments', default 20),
% std/sqrt(K): the bins of a trace are correlated over the time a
% molecule takes to cross the profile, so the error of independent
% samples would be too small.  The pieces should be much longer than that
% time.  The option's old name @qcode{'Blocks'} still works in this
% release, with the warning @code{velquor:velquor_pch:Blocks}.
%
% @example
% [n, p, Q, Qse] = velquor_pch (poisdraw (single (2 * ones (1e5, 1))));   % Q near 0
% @end example
% @seealso{velquor_theory, velquor_correlate}
% @end deftypefn

function [n, p, Q, Qse] = velquor_pch (counts, varargin)
  me = 'velquor_pch';
  if (nargin < 1)
    error ('velquor:velquor_pch:nargin', '%s: expected a count trace', me);
  end
  r = parse_options (me, struct ('Segments', 20, 'Blocks', []), varargin);
  require (counts, 'counts', {'numeric', 'logical'}, {'real', 'vector', 'nonnegative', 'finite', 'integer'}, me);
  if (~ isempty (r.Blocks))
    warning ('velquor:velquor_pch:Blocks', ...
             '%s: ''Blocks'' is now ''Segments'', as in velquor_correlate; ''Blocks'' goes in the next release', me);
    require (r.Blocks, 'Blocks', {'numeric'}, {'real', 'scalar', 'integer', '>=', 2}, me);
    r.Segments = r.Blocks;
  end
  require (r.Segments, 'Segments', {'numeric'}, {'real', 'scalar', 'integer', '>=', 2}, me);
  c = double (counts(:));
  try
    n = (0:max (c))';
    p = accumarray (c + 1, 1, [numel(n) 1]) / numel (c);
  catch err
    % A count so large that its histogram does not fit in memory.
    error ('velquor:velquor_pch:counts', '%s: no histogram up to a count of %g: %s', me, max (c), err.message);
  end
  Q = mandel (c);
  K = double (r.Segments);
  len = floor (numel (c) / K);
  if (len < 2)
    Qse = NaN;
  else
    Qb = mandel (reshape (c(1:K * len), len, K));
    Qse = std (Qb) / sqrt (K);
  end
end

function Q = mandel (c)
  % Column by column; NaN for a column without counts.
  Q = var (c) ./ mean (c) - 1;
end

%!test
%! counts = [0 1 1 2 2 2 5 0 0 1]';
%! [n, p, Q] = velquor_pch (counts);
%! assert (n, (0:5)');
%! assert (p, [3 3 3 0 0 1]' / 10, eps);
%! assert (Q, var (counts) / mean (counts) - 1, 1e-12);

%!test
%! % Poisson counts: Q = 0 within its error, and the error has the size of
%! % theory's sqrt(2/n) (the variance of var/mean of Poisson samples).
%! clear poisdraw; randn ('state', 5); rand ('state', 5);
%! c = double (poisdraw (single (1.5 * ones (2e5, 1))));
%! [~, p, Q, Qse] = velquor_pch (c);
%! assert (abs (Q) < 3 * Qse);
%! assert (Qse, sqrt (2 / 2e5), 0.5 * sqrt (2 / 2e5));
%! assert (p(1:4)', exp (-1.5) * 1.5 .^ (0:3) ./ factorial (0:3), 0.005);
%! % A rate that switches at random between two levels over long
%! % stretches: Q is the variance of the rate over its mean, and the blocks
%! % see the slow fluctuation that independent samples would miss.
%! rate = kron (1 + 2 * (rand (200, 1) < 0.5), ones (500, 1));
%! c = double (poisdraw (single (rate)));
%! [~, ~, Q, Qse] = velquor_pch (c);
%! assert (Q, var (rate) / mean (rate), 0.03);
%! assert (Qse > 3 * sqrt (2 / numel (c)));
%! % Fewer pieces see it too; the old name of the option warns.
%! [~, ~, ~, Q5] = velquor_pch (c, 'Segments', 5);
%! assert (Q5 != Qse && Q5 > 3 * sqrt (2 / numel (c)));
%! lastwarn ('');
%! evalc ('[~, ~, ~, Qb] = velquor_pch (c, ''Blocks'', 5);');
%! [~, id] = lastwarn ();
%! assert (id, 'velquor:velquor_pch:Blocks');
%! assert (Qb, Q5);

%!error id=velquor:velquor_pch:counts velquor_pch ([1 2.5 3])
%!error id=velquor:velquor_pch:counts velquor_pch ([1 -2 3])
%!error id=velquor:velquor_pch:counts velquor_pch ([1 Inf 3])
%!error id=velquor:velquor_pch:counts velquor_pch ([1 1e300 3])
%!error id=velquor:velquor_pch:Segments velquor_pch ([1 2 3], 'Segments', 1)
