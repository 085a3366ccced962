% -*- texinfo -*-
% @deftypefn {} {} velquor_seed (@var{seed}, @var{index})
% Puts the host's random generators into the state of one random stream.
%
% Stream @var{index} of @var{seed} (both whole numbers from 0 to 2^32-1):
% @code{velquor_simulate} walks molecule m and draws its photons with
% stream m, and draws the background with stream 0, so a molecule's path
% and photons depend on the seed and its index alone, not on the process
% that runs it or on what ran before.
%
% First it clears @code{dyewalk} and @code{poisdraw}: both keep unused
% samples of @code{rand} and @code{randn} in pools between calls, which
% would otherwise be used before the new state shows.  Then it seeds
% @code{rand} and @code{randn}, each from its own key, so that the
% uniform and the normal samples are not the same stream.
%
% @example
% velquor_seed (7, 1);  a = dyewalk (1, 1, 1, 10, 1);
% velquor_seed (7, 1);  b = dyewalk (1, 1, 1, 10, 1);
% isequal (a, b)        % true
% @end example
% @seealso{velquor_simulate}
% @end deftypefn

function velquor_seed (seed, index)
  if (nargin ~= 2)
    error ('velquor:velquor_seed:nargin', 'velquor_seed: expected SEED and INDEX');
  end
  whole = {'real', 'scalar', 'integer', '>=', 0, '<', 2^32};
  require (seed, 'SEED', {'numeric'}, whole, 'velquor_seed');
  require (index, 'INDEX', {'numeric'}, whole, 'velquor_seed');
  clear dyewalk poisdraw
  key = double ([seed; index]);
  rand ('state', [key; 1]);
  randn ('state', [key; 2]);
end

%!test
%! velquor_seed (3, 1);  a = [rand(1, 5); randn(1, 5)];
%! velquor_seed (3, 1);  b = [rand(1, 5); randn(1, 5)];
%! velquor_seed (3, 2);  c = [rand(1, 5); randn(1, 5)];
%! velquor_seed (4, 1);  d = [rand(1, 5); randn(1, 5)];
%! assert (a, b);
%! assert (all (a(:) != c(:)) && all (a(:) != d(:)));
%!test
%! % Samples left in dyewalk's pool from an earlier call do not reach the
%! % next stream: a walk right after seeding repeats whatever ran before.
%! velquor_seed (5, 9);  a = dyewalk (1, 1, 1, 20, 1);
%! dyewalk (1, 1, 1, 3, 1);
%! velquor_seed (5, 9);  b = dyewalk (1, 1, 1, 20, 1);
%! assert (a, b);
%!error <velquor_seed: expected> velquor_seed (1)
%!error <SEED> velquor_seed (-1, 0)
%!error <INDEX> velquor_seed (1, 2^32)
%!error <SEED> velquor_seed (1.5, 0)
