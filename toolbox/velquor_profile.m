% -*- texinfo -*-
% @deftypefn  {} {@var{prof} =} velquor_profile ('Kind', 'gaussian3d', 'W0', @var{w0}, 'Z0', @var{z0})
% @deftypefnx {} {@var{prof} =} velquor_profile ('Kind', 'gaussian2d', 'W0', @var{w0})
% @deftypefnx {} {@var{prof} =} velquor_profile ('Kind', 'custom', 'Function', @var{fun})
% @deftypefnx {} {@var{prof} =} velquor_profile ('Kind', 'uniform')
% The detection profile W(x,y,z) of an experiment, peak 1, in [0, 1].
%
% @qcode{'gaussian3d'}: W = exp(-2(x^2+y^2)/w0^2) .* exp(-2 z^2/z0^2), with
% @var{w0} and @var{z0} the 1/e^2 lateral and axial radii in um (a
% confocal spot is some 0.2 to 0.5 um wide, z0 three to five times w0).
% @qcode{'gaussian2d'}: W = exp(-2(x^2+y^2)/w0^2), no axial dependence
% (@code{Z0} is @code{Inf}).  @qcode{'custom'}: the user's own profile
% @var{fun}, a function handle @code{@@(x, y, z) ...} that takes arrays
% of equal size (single or double) and returns values in [0, 1] of the
% same size, such as an interpolated measured point-spread function.
% @qcode{'uniform'}: W = 1 in the whole cylinder.  With a fixed number of
% molecules it has no number fluctuations: the correlation of the counts
% is then that of the molecules' states alone (docs/states.md).
% Names are matched without regard to case.
%
% The positional forms of earlier releases, @code{velquor_profile
% ('gaussian3d', w0, z0)}, @code{velquor_profile ('gaussian2d', w0)} and
% @code{velquor_profile (fun)}, still work in this release, with the
% warning @code{velquor:velquor_profile:positional}.
%
% @var{prof} is a struct with the fields @code{Kind} (@qcode{'gaussian3d'},
% @qcode{'gaussian2d'}, @qcode{'custom'} or @qcode{'uniform'}), @code{W0}
% and @code{Z0} (NaN for a custom profile, Inf for a uniform one) and @code{Eval}, the vectorised evaluator: its output
% has the class of its inputs.
%
% @example
% prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
% prof.Eval (0.25, 0, 0)          % exp(-2) at one waist from the axis
% @end example
% @seealso{velquor_experiment, velquor_species}
% @end deftypefn

function prof = velquor_profile (varargin)
  me = 'velquor_profile';
  if (nargin < 1)
    error ('velquor:velquor_profile:nargin', ...
           '%s: expected ''Kind'' (''gaussian3d'', ''gaussian2d'', ''custom'' or ''uniform'') and its values', me);
  end
  first = varargin{1};
  if (ischar (first) && strcmpi (first, 'Kind'))
    r = parse_options (me, struct ('Kind', [], 'W0', [], 'Z0', [], 'Function', []), varargin);
  else
    r = positional (varargin, me);
  end
  kind = r.Kind;
  if (~ (ischar (kind) && any (strcmpi (kind, {'gaussian3d', 'gaussian2d', 'custom', 'uniform'}))))
    error ('velquor:velquor_profile:Kind', ...
           '%s: ''Kind'' must be ''gaussian3d'', ''gaussian2d'', ''custom'' or ''uniform''', me);
  end
  kind = lower (kind);
  % Each kind takes its own values and no other.
  takes = struct ('gaussian3d', {{'W0', 'Z0'}}, 'gaussian2d', {{'W0'}}, 'custom', {{'Function'}}, ...
                  'uniform', {{}});
  for name = {'W0', 'Z0', 'Function'}
    given = ~ isempty (r.(name{1}));
    if (given ~= any (strcmp (name{1}, takes.(kind))))
      what = strjoin (strcat ('''', takes.(kind), ''''), ' and ');
      if (isempty (what))
        what = 'no values';
      end
      error (sprintf ('velquor:%s:%s', me, name{1}), '%s: a ''%s'' profile takes %s', me, kind, what);
    end
  end
  switch (kind)
    case 'custom'
      if (~ isa (r.Function, 'function_handle'))
        error ('velquor:velquor_profile:Function', ...
               '%s: ''Function'' must be a function handle @(x, y, z) ...', me);
      end
      prof = struct ('Kind', 'custom', 'W0', NaN, 'Z0', NaN, 'Eval', r.Function);
    case 'gaussian3d'
      % Radii whose 2/r^2 is a normal number (a W0 of 1e-300 um made it Inf).
      require (r.W0, 'W0', {'numeric'}, {'real', 'scalar', '>=', 1e-100, '<=', 1e100}, me);
      require (r.Z0, 'Z0', {'numeric'}, {'real', 'scalar', 'nonnan', '>=', 1e-100}, me);
      w0 = double (r.W0);
      z0 = double (r.Z0);
      prof = struct ('Kind', 'gaussian3d', 'W0', w0, 'Z0', z0, 'Eval', gaussian (w0, z0));
    case 'gaussian2d'
      require (r.W0, 'W0', {'numeric'}, {'real', 'scalar', '>=', 1e-100, '<=', 1e100}, me);
      w0 = double (r.W0);
      prof = struct ('Kind', 'gaussian2d', 'W0', w0, 'Z0', Inf, 'Eval', gaussian (w0, Inf));
    case 'uniform'
      prof = struct ('Kind', 'uniform', 'W0', Inf, 'Z0', Inf, 'Eval', @(x, y, z) ones (size (x), class (x)));
  end
end

function r = positional (args, me)
  % The call forms of earlier releases, read as names.
  r = struct ('Kind', [], 'W0', [], 'Z0', [], 'Function', []);
  kind = args{1};
  if (isa (kind, 'function_handle'))
    if (numel (args) > 1)
      error ('velquor:velquor_profile:nargin', '%s: a custom profile takes the function handle alone', me);
    end
    r.Kind = 'custom';
    r.Function = kind;
    form = '''Kind'', ''custom'', ''Function'', fun';
  elseif (ischar (kind) && strcmpi (kind, 'gaussian3d'))
    if (numel (args) ~= 3)
      error ('velquor:velquor_profile:nargin', '%s: ''gaussian3d'' takes W0 and Z0', me);
    end
    [r.Kind, r.W0, r.Z0] = args{:};
    form = '''Kind'', ''gaussian3d'', ''W0'', w0, ''Z0'', z0';
  elseif (ischar (kind) && strcmpi (kind, 'gaussian2d'))
    if (numel (args) ~= 2)
      error ('velquor:velquor_profile:nargin', '%s: ''gaussian2d'' takes W0 alone', me);
    end
    [r.Kind, r.W0] = args{:};
    form = '''Kind'', ''gaussian2d'', ''W0'', w0';
  else
    error ('velquor:velquor_profile:Kind', ...
           '%s: expected ''Kind'' (''gaussian3d'', ''gaussian2d'' or ''custom'') and its values', me);
  end
  warning ('velquor:velquor_profile:positional', ...
           '%s: the positional form is deprecated; write velquor_profile (%s)', me, form);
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
%! p = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
%! assert ([p.W0, p.Z0], [0.25, 0.75]);
%! assert (p.Kind, 'gaussian3d');
%! x = [0, 0.25, 0, 0.1];  y = [0, 0, 0, 0.2];  z = [0, 0, 0.75, -0.3];
%! want = exp (-2 * (x.^2 + y.^2) / 0.25^2 - 2 * z.^2 / 0.75^2);
%! assert (p.Eval (x, y, z), want, 1e-15);
%! ws = p.Eval (single (x), single (y), single (z));
%! assert (class (ws), 'single');
%! assert (double (ws), want, 1e-6);
%!test
%! p = velquor_profile ('kind', 'Gaussian2D', 'w0', 0.5);
%! assert (p.Kind, 'gaussian2d');
%! assert (p.Z0, Inf);
%! assert (p.Eval ([0.5 0.5], [0 0], [0 100]), exp (-2) * [1 1], 1e-15);
%!test
%! p = velquor_profile ('Kind', 'uniform');
%! assert ({p.Kind, p.W0, p.Z0}, {'uniform', Inf, Inf});
%! assert (p.Eval ([0 3], [1 0], single ([0 -2])), [1 1]);
%! assert (class (p.Eval (single (1), 0, 0)), 'single');
%!error <takes no values> velquor_profile ('Kind', 'uniform', 'W0', 1)
%!test
%! p = velquor_profile ('Kind', 'custom', 'Function', @(x, y, z) double (x.^2 + y.^2 < 0.01));
%! assert (p.Kind, 'custom');
%! assert (isnan ([p.W0, p.Z0]));
%! assert (p.Eval ([0 1], [0 0], [0 0]), [1 0]);
%!test
%! % The positional forms of the last release give the same profiles, with
%! % a warning that names the new form.
%! f = @(x, y, z) x;
%! old = {{'gaussian3d', 0.25, 0.75}, {'gaussian2d', 0.5}, {f}};
%! new = {{'Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75}, {'Kind', 'gaussian2d', 'W0', 0.5}, ...
%!        {'Kind', 'custom', 'Function', f}};
%! for i = 1:3
%!   lastwarn ('');
%!   args = old{i};
%!   evalc ('p = velquor_profile (args{:});');   % the warning's text goes there
%!   [msg, id] = lastwarn ();
%!   assert (id, 'velquor:velquor_profile:positional');
%!   assert (! isempty (strfind (msg, new{i}{2})));
%!   q = velquor_profile (new{i}{:});
%!   assert ({p.Kind, p.W0, p.Z0}, {q.Kind, q.W0, q.Z0});
%! end
%!error <velquor_profile> velquor_profile ()
%!error id=velquor:velquor_profile:Kind velquor_profile ('Kind', 'airy', 'W0', 1)
%!error id=velquor:velquor_profile:Kind velquor_profile ('airy', 1)
%!error id=velquor:velquor_profile:Z0 velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25)
%!error id=velquor:velquor_profile:Z0 velquor_profile ('Kind', 'gaussian2d', 'W0', 0.25, 'Z0', 1)
%!error id=velquor:velquor_profile:W0 velquor_profile ('Kind', 'custom', 'Function', @(x, y, z) x, 'W0', 1)
%!error id=velquor:velquor_profile:Function velquor_profile ('Kind', 'custom', 'Function', 3)
%!error id=velquor:velquor_profile:W0 velquor_profile ('Kind', 'gaussian3d', 'W0', -1, 'Z0', 1)
%!error id=velquor:velquor_profile:Z0 velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 'a')
%!error id=velquor:velquor_profile:options velquor_profile ('Kind', 'gaussian2d', 'W0', 1, 'Colour', 2)
%!error <W0 and Z0> velquor_profile ('gaussian3d', 0.25)
%!error <function handle alone> velquor_profile (@(x, y, z) x, 2)
