% -*- texinfo -*-
% @deftypefn  {} {[@var{E}, @var{edges}, @var{h}] =} velquor_fret (@var{B})
% @deftypefnx {} {[@var{E}, @var{edges}, @var{h}] =} velquor_fret (@var{B}, 'Edges', @var{edges})
% The proximity ratio of each burst and its histogram.
%
% @var{B} comes from @code{velquor_bursts} on two channels, donor and
% acceptor.  @var{E} (one row per burst) is acceptor/(donor + acceptor)
% of the burst's photons, background included: the raw proximity ratio,
% with no correction for background, leakage or detection efficiencies.
% @var{h} counts the bursts in each bin of @var{edges} (default 20 bins of
% 0.05 from 0 to 1): bin k holds edges(k) <= E < edges(k+1), the last bin
% also E = edges(end).
%
% For bursts of one species whose photons go to the acceptor with the
% probability E each, the proximity ratios have the mean E and, about it,
% the shot-noise variance E(1-E)<1/n>, n the photons of a burst.
%
% @example
% B = struct ('Photons', [30 10; 12 28; 20 20]);
% [E, edges, h] = velquor_fret (B);
% E'                  % 0.25  0.70  0.50
% @end example
% @seealso{velquor_bursts}
% @end deftypefn

function [E, edges, h] = velquor_fret (B, varargin)
  me = 'velquor_fret';
  if (nargin < 1 || ~ (isstruct (B) && isscalar (B) && isfield (B, 'Photons')))
    error ('velquor:velquor_fret:B', '%s: B must be the bursts from velquor_bursts', me);
  end
  n = B.Photons;
  if (~ (isnumeric (n) && isreal (n) && ismatrix (n) && size (n, 2) == 2 && all (n(:) >= 0)))
    error ('velquor:velquor_fret:B', ...
           '%s: B.Photons must hold the donor and acceptor photons of each burst (bursts x 2)', me);
  end
  r = parse_options (me, struct ('Edges', linspace (0, 1, 21)), varargin);
  require (r.Edges, 'Edges', {'numeric'}, {'real', 'vector', 'increasing', 'finite'}, me);
  edges = reshape (double (r.Edges), 1, []);
  if (numel (edges) < 2)
    error ('velquor:velquor_fret:Edges', '%s: Edges must have at least two values', me);
  end

  n = double (n);
  E = n(:, 2) ./ (n(:, 1) + n(:, 2));
  h = zeros (1, numel (edges) - 1);
  if (~ isempty (E))
    counts = histc (E, edges);
    counts = reshape (counts, 1, []);
    h = counts(1:end - 1);
    h(end) = h(end) + counts(end);
  end
end

%!test
%! [E, edges, h] = velquor_fret (struct ('Photons', [30 10; 12 28; 20 20; 0 5; 7 0]));
%! assert (E, [0.25; 0.7; 0.5; 1; 0]);
%! assert (edges, linspace (0, 1, 21));
%! expected = zeros (1, 20);
%! expected([1 6 11 15 20]) = 1;   % 0, 0.25, 0.5, 0.7, and 1 in the last bin
%! assert (h, expected);
%! [~, edges, h] = velquor_fret (struct ('Photons', [30 10; 12 28]), 'Edges', [0 0.5 1]);
%! assert ([edges; h, NaN], [0 0.5 1; 1 1 NaN]);
%! [E, ~, h] = velquor_fret (struct ('Photons', zeros (0, 2)));
%! assert (size (E), [0 1]);
%! assert (h, zeros (1, 20));
%!test
%! % Theory: bursts of one species at E = 0.3 out of a stream whose photons
%! % each go to the acceptor with probability E; the mean proximity ratio is
%! % E within its standard error and the variance about it E(1-E)<1/n>.
%! rand ('state', 3);
%! Etrue = 0.3;
%! K = 4000;                                  % bursts of 1 ms, 20 ms apart
%! sizes = 12 + floor (60 * rand (K, 1));     % 12 to 71 photons
%! t = [sort(20 * K * 1e-3 * rand(20 * K, 1));   % background at 1000/s
%!      repelem(0.02 * (1:K)', sizes) + 1e-3 * rand(sum (sizes), 1)];
%! t = sort (t);
%! acceptor = rand (size (t)) < Etrue;
%! B = velquor_bursts (struct ('Timestamps', {{t(~acceptor), t(acceptor)}}), ...
%!                     'M', 5, 'Threshold', 1e4, 'MinPhotons', 10);
%! assert (abs (numel (B.Start) / K - 1) < 0.02);   % nearly every burst found
%! E = velquor_fret (B);
%! n = sum (B.Photons, 2);
%! shot = Etrue * (1 - Etrue) * mean (1 ./ n);
%! assert (abs (mean (E) - Etrue) < 4 * sqrt (shot / numel (E)));
%! % The variance's own error, from the fourth moment of the ratios.
%! d2 = (E - Etrue) .^ 2;
%! assert (abs (mean (d2) - shot) < 4 * std (d2) / sqrt (numel (E)));
%! % Off by 7 errors here, the law E(1-E)/<n> fails.
%! assert (abs (mean (d2) - Etrue * (1 - Etrue) / mean (n)) > 4 * std (d2) / sqrt (numel (E)));
%!test
%! cases = {{struct('Photons', [1 2 3])}, 'B'; {struct('Photons', [1 -2])}, 'B'; {3}, 'B';
%!          {struct('Photons', [1 2]), 'Edges', [0 2 1]}, 'Edges';
%!          {struct('Photons', [1 2]), 'Edges', 0.5}, 'Edges'; {struct('Photons', [1 2]), 'Bins', 3}, 'options'};
%! for i = 1:rows (cases)
%!   try
%!     velquor_fret (cases{i, 1}{:});
%!     error ('accepted case %d', i);
%!   catch err
%!     assert (err.identifier, ['velquor:velquor_fret:' cases{i, 2}]);
%!   end
%! end
