% -*- texinfo -*-
% @deftypefn  {} {} velquor_check_host ()
% @deftypefnx {} {@var{r} =} velquor_check_host (@var{n})
% Measures the host's single-precision generators and says whether
% @code{velquor_simulate} needs its double normals.
%
% @code{dyewalk} takes its steps from @code{randn (..., 'single')} and
% @code{poisdraw} its samples from @code{rand (..., 'single')}.  This draws
% @var{n} samples of each (default 10^7, in pieces) and measures their
% mean, variance and fraction above 0 (for @code{rand}: above 1/2);
% @var{n} is at most 10^9, about a minute.  A
% value further from its ideal than five standard errors marks the
% generator as biased.  Octave 7.3's single @code{randn} has mean -0.004
% and variance 1.006, which shifts a walk's occupancy of a small cylinder
% by percents; its double @code{randn} and single @code{rand} are fine.
% With a biased single @code{randn}, use @qcode{'Normals', 'double'} (the
% default of @code{velquor_simulate} in Octave), which gives @code{dyewalk}
% double normals rounded to single.  The host's generators are left in
% the state they had.
%
% @var{r} has the fields @code{Samples}, @code{Randn} and @code{Rand}
% (each with @code{Mean}, @code{Variance}, @code{Above} and
% @code{Biased}), and @code{ShimNeeded}, true when the single
% @code{randn} is biased.  Without an output the findings are printed.
%
% @example
% r = velquor_check_host (1e6);
% r.ShimNeeded
% @end example
% @seealso{velquor_simulate}
% @end deftypefn

function r = velquor_check_host (n)
  if (nargin < 1)
    n = 1e7;
  end
  require (n, 'N', {'numeric'}, {'real', 'scalar', 'integer', '>=', 1e4, 'finite'}, ...
           'velquor_check_host');
  n = double (n);
  if (n > 1e9)
    % About 3.4e-8 s a sample of each generator on a current machine.
    error ('velquor:velquor_check_host:N', ...
           ['velquor_check_host: N = %.3g samples would take about %.2g hours; at most 10^9 ' ...
            '(a minute) are drawn, and 10^7 tell a bias of 0.004 apart'], n, n * 3.4e-8 / 3600);
  end
  state = {rand('state'), randn('state')};
  restore = onCleanup (@() put_state (state));
  r.Samples = n;
  % Ideal mean, variance, fraction above the middle; the standard error of
  % each for one sample (that of the variance from the fourth moment).
  r.Randn = measure (@(m) randn (m, 1, 'single'), n, 0, [0, 1, 0.5], [1, sqrt(2), 0.5]);
  r.Rand = measure (@(m) rand (m, 1, 'single'), n, 0.5, [0.5, 1/12, 0.5], ...
                    [sqrt(1/12), sqrt(1/80 - 1/144), 0.5]);
  r.ShimNeeded = r.Randn.Biased;
  if (nargout == 0)
    show ('randn (..., ''single'')', r.Randn);
    show ('rand (..., ''single'')', r.Rand);
    if (r.ShimNeeded)
      disp ('The single randn is biased: keep velquor_simulate''s default ''Normals'', ''double''.');
    else
      disp ('The single randn shows no bias: ''Normals'', ''host'' is safe on this host.');
    end
    clear r;
  end
end

function m = measure (draw, n, middle, ideal, se1)
  % Sums in double over pieces, so memory stays small for any N.
  s = zeros (1, 3);
  done = 0;
  while (done < n)
    x = double (draw (min (2^20, n - done)));
    s = s + [sum(x), sum((x - ideal(1)).^2), sum(x > middle)];
    done = done + numel (x);
  end
  got = [s(1) / n, s(2) / n, s(3) / n];
  m = struct ('Mean', got(1), 'Variance', got(2), 'Above', got(3), ...
              'Biased', any (abs (got - ideal) > 5 * se1 / sqrt (n)));
end

function show (name, m)
  flag = {'no bias seen', 'BIASED'};
  fprintf ('%-22s mean %+.5f  variance %.5f  above %.5f  %s\n', name, m.Mean, ...
          m.Variance, m.Above, flag{1 + m.Biased});
end

function put_state (state)
  rand ('state', state{1});
  randn ('state', state{2});
end

%!test
%! rand ('state', 2);  randn ('state', 2);
%! want = [rand(1, 2), randn(1, 2)];
%! rand ('state', 2);  randn ('state', 2);
%! r = velquor_check_host (1e6);
%! assert ([rand(1, 2), randn(1, 2)], want);
%! assert (r.Samples, 1e6);
%! assert (r.Randn.Mean, 0, 0.01);
%! assert (r.Rand.Variance, 1/12, 0.001);
%! assert (islogical (r.ShimNeeded) && ! r.Rand.Biased);
%!test
%! % The package's normals show no bias; Octave 7.3's own single ones do.
%! r = velquor_check_host ();
%! if (strcmp (version (), '7.3.0'))
%!   assert (r.ShimNeeded);
%! end
%! folder = fullfile (fileparts (which ('velquor_check_host')), 'private', 'normals');
%! state = warning ('off', 'Octave:shadowed-function');
%! addpath (folder);
%! warning (state);
%! unwind_protect
%!   r = velquor_check_host ();
%! unwind_protect_cleanup
%!   rmpath (folder);
%! end_unwind_protect
%! assert (! r.ShimNeeded);
%!test
%! text = evalc ('velquor_check_host (1e5)');
%! assert (! isempty (strfind (text, 'randn (..., ''single'')')));
%!error <velquor_check_host: N> velquor_check_host (10)
%!error <would take about 9.4 hours> velquor_check_host (1e12)
