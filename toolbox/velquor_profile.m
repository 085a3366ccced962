% -*- texinfo -*-
% @deftypefn  {} {@var{prof} =} velquor_profile ('gaussian3d', @var{w0}, @var{z0})
% @deftypefnx {} {@var{prof} =} velquor_profile ('gaussian2d', @var{w0})
% @deftypefnx {} {@var{prof} =} velquor_profile (@var{fun})
% The detection profile W(x,y,z) of an experiment, peak 1, in [0, 1].
% 
% @qcode{'gaussian3d'}: W = exp(-2(x^2+y^2)/w0^2) .* exp(-2 z^2/z0^2), with
% @var{w0} and @var{z0} the 1/e^2 lateral and axial radii in um.
% @qcode{'gaussian2d'}: W = exp(-2(x^2+y^2)/w0^2), no axial dependence
% (@code{Z0} is @code{Inf}).  @var{fun}: the user's own profile, a
% function handle @code{@@(x, y, z) ...} that takes arrays of equal size
% (single or double) and returns values in [0, 1] of the same size, such
% as an interpolated measured point-spread function.
% 
% @var{prof} is a struct with the fields @code{Kind} (@qcode{'gaussian3d'},
% @qcode{'gaussian2d'} or @qcode{'custom'}), @code{W0} and @code{Z0} (NaN for
% a custom profile) and @code{Eval}, the vectorised evaluator: its output
% has the class of its inputs.
% 
% @example
% prof = velquor_profile ('gaussian3d', 0.25, 0.75);
% prof.Eval (0.25, 0, 0)          % exp(-2) at one waist from the axis
% @end example
% @seealso{velquor_experiment, velquor_species}
% @end deftypefn

function prof = velquor_profile (kind, w0, z0)
  if (nargin < 1)
    error ('velquor:velquor_profile:nargin', ...
           'velquor_profile: expected a kind (''gaussian3d'', ''gaussian2d'') or a function handle');
  end
  if (isa (kind, 'function_handle'))
    if (nargin > 1)
      error ('velquor:velquor_profile:nargin', ...
             'velquor_profile: a custom profile takes the function handle alone');
    end
    prof = struct ('Kind', 'custom', 'W0', NaN, 'Z0', NaN, 'Eval', kind);
    return;
  end
  if (~ ischar (kind))
    error ('velquor:velquor_profile:kind', ...
           'velquor_profile: KIND must be ''gaussian3d'', ''gaussian2d'' or a function handle');
  end
  switch (lower (kind))
    case 'gaussian3d'
      if (nargin ~= 3)
        error ('velquor:velquor_profile:nargin', ...
               'velquor_profile: ''gaussian3d'' takes W0 and Z0');
      end
      require (w0, 'W0', {'numeric'}, {'real', 'scalar', 'positive', 'finite'}, 'velquor_profile');
      require (z0, 'Z0', {'numeric'}, {'real', 'scalar', 'positive'}, 'velquor_profile');
      w0 = double (w0);
      z0 = double (z0);
      prof = struct ('Kind', 'gaussian3d', 'W0', w0, 'Z0', z0, ...
                     'Eval', gaussian (w0, z0));
    case 'gaussian2d'
      if (nargin ~= 2)
        error ('velquor:velquor_profile:nargin', ...
               'velquor_profile: ''gaussian2d'' takes W0 alone');
      end
      require (w0, 'W0', {'numeric'}, {'real', 'scalar', 'positive', 'finite'}, 'velquor_profile');
      w0 = double (w0);
      prof = struct ('Kind', 'gaussian2d', 'W0', w0, 'Z0', Inf, ...
                     'Eval', gaussian (w0, Inf));
    otherwise
      error ('velquor:velquor_profile:kind', ...
             'velquor_profile: unknown kind ''%s'': expected ''gaussian3d'' or ''gaussian2d''', kind);
  end
end

function f = gaussian (w0, z0)
  % The constants take the class of the coordinates, so single positions
  % are evaluated in single precision (twice as fast, and W needs no more).
  a = 2 / w0^2;
  if (isinf (z0))
    f = @(x, y, z) exp (-cast (a, class (x)) * (x.^2 + y.^2));
  else
    c = 2 / z0^2;
    f = @(x, y, z) exp (-cast (a, class (x)) * (x.^2 + y.^2) - cast (c, class (x)) * z.^2);
  end
end

%!test
%! p = velquor_profile ('gaussian3d', 0.25, 0.75);
%! assert ([p.W0, p.Z0], [0.25, 0.75]);
%! assert (p.Kind, 'gaussian3d');
%! x = [0, 0.25, 0, 0.1];  y = [0, 0, 0, 0.2];  z = [0, 0, 0.75, -0.3];
%! want = exp (-2 * (x.^2 + y.^2) / 0.25^2 - 2 * z.^2 / 0.75^2);
%! assert (p.Eval (x, y, z), want, 1e-15);
%! ws = p.Eval (single (x), single (y), single (z));
%! assert (class (ws), 'single');
%! assert (double (ws), want, 1e-6);
%!test
%! p = velquor_profile ('gaussian2d', 0.5);
%! assert (p.Z0, Inf);
%! assert (p.Eval ([0.5 0.5], [0 0], [0 100]), exp (-2) * [1 1], 1e-15);
%!test
%! p = velquor_profile (@(x, y, z) double (x.^2 + y.^2 < 0.01));
%! assert (p.Kind, 'custom');
%! assert (isnan ([p.W0, p.Z0]));
%! assert (p.Eval ([0 1], [0 0], [0 0]), [1 0]);
%!error <velquor_profile> velquor_profile ()
%!error <gaussian3d> velquor_profile ('airy', 1)
%!error <W0 and Z0> velquor_profile ('gaussian3d', 0.25)
%!error <W0 alone> velquor_profile ('gaussian2d', 0.25, 1)
%!error <positive> velquor_profile ('gaussian3d', -1, 1)
%!error <function handle alone> velquor_profile (@(x, y, z) x, 2)
%!test
%! try
%!   velquor_profile ('gaussian3d', 0.25, 'a');
%!   error ('no error');
%! catch err
%!   assert (err.identifier, 'velquor:velquor_profile:Z0');
%! end
