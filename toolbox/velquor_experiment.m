% -*- texinfo -*-
% @deftypefn {} {@var{ex} =} velquor_experiment ('Radius', @var{R}, 'Length', @var{H}, 'Step', @var{dt}, 'Duration', @var{T}, 'Profile', @var{prof}, 'Species', @var{sp})
% @deftypefnx {} {@var{ex} =} velquor_experiment (@dots{}, 'BinSteps', @var{k}, 'Background', @var{bg}, 'Boundary', @var{b})
% @deftypefnx {} {@var{ex} =} velquor_experiment (@dots{}, 'Excitation', @var{exc}, 'Detectors', @var{det})
% Describes a simulated single-molecule fluorescence experiment.
%
% The molecules diffuse in a closed cylinder of radius @var{R} and length
% @var{H} (um; axis z, centre at the origin), each in a copy of its own
% (they never meet), with re-entry through the surface as in
% @code{dyewalk}.  The walk advances in steps of @var{dt} seconds for
% @var{T} seconds, @code{Steps = round (T/dt)} steps in all, which must be
% a whole number of bins of @var{k} steps (default 1).  @var{prof} comes
% from @code{velquor_profile}, @var{sp} from @code{velquor_species} (a
% struct array for several species).  @var{bg} is the background rate in
% counts/s of each channel: a scalar for one channel, @code{[bd ba]} for
% the two channels (donor, acceptor) that any FRET efficiency in @var{sp}
% calls for; default zero.
%
% @var{b}, the boundary: @qcode{'reentry'} (the closed cylinder above,
% for species given a @code{Count}) or @qcode{'open'} (for species given
% a @code{Concentration}): the cylinder is a window on a solution at that
% concentration, which at the start holds a Poisson number of molecules
% uniform in it; molecules then enter through its surface at the rate
% that keeps the density uniform for a walk watched at its steps, and one
% that steps out is gone (docs/open-volume.md).  Default: what the species
% say; they must all have counts or all concentrations (an open boundary
% with counted species is a case for @code{velquor_theory}; it is not
% simulated).  Only the native engine of @code{velquor_simulate}
% simulates an open volume.
%
% @var{exc} from @code{velquor_excitation} gives the lasers (pulsed,
% alternating; default [], one continuous laser as above), @var{det} from
% @code{velquor_detectors} the detection per channel (default [], ideal
% detectors).  Alternation, or a species with an @code{AcceptorBrightness},
% gives two channels; a pulsed excitation asks each species for the
% lifetimes its photons need (@code{DonorLifetime} where it shines under
% the donor laser, @code{AcceptorLifetime} where its acceptor emits); the
% detectors must have the experiment's channels.  A species with
% @code{States} takes these per state from @code{velquor_states}.  Only the native engine
% of @code{velquor_simulate} simulates them (docs/alex-lifetime.md).
%
% Values that real experiments can have but that are more often a unit
% slip warn: a step whose sigma = sqrt(2 D dt) exceeds W0/2 for the
% fastest species (@code{velquor:velquor_experiment:largeStep}), a
% profile within 3 W0 of the side wall or 3 Z0 of the caps
% (@code{velquor:velquor_experiment:nearWalls}), fewer than 100 steps
% (@code{velquor:velquor_experiment:fewSteps}).  See docs/fitting.md.
%
% The result is a struct with the fields @code{Radius}, @code{Length},
% @code{Step}, @code{Duration}, @code{Steps}, @code{BinSteps},
% @code{BinTime} (k*dt), @code{Profile}, @code{Species}, @code{Channels}
% @code{Background} (1 x Channels), @code{Boundary}, @code{Excitation} and
% @code{Detectors}.
%
% @example
% prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
% sp = velquor_species ('D', 400, 'Count', 2, 'Brightness', 3e5);
% ex = velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', 4e-6, ...
%                          'Duration', 1, 'BinSteps', 5, 'Profile', prof, ...
%                          'Species', sp, 'Background', 500);
% ex.BinTime          % 2e-5 s
% @end example
% @seealso{velquor_profile, velquor_species, velquor_simulate}
% @end deftypefn

function ex = velquor_experiment (varargin)
  me = 'velquor_experiment';
  r = parse_options (me, struct ('Radius', [], 'Length', [], 'Step', [], ...
                                 'Duration', [], 'BinSteps', 1, 'Profile', [], ...
                                 'Species', [], 'Background', [], 'Boundary', [], ...
                                 'Excitation', [], 'Detectors', []), varargin);
  for name = {'Radius', 'Length', 'Step', 'Duration', 'Profile', 'Species'}
    if (isempty (r.(name{1})))
      error (sprintf ('velquor:%s:%s', me, name{1}), '%s: ''%s'' is required', me, name{1});
    end
  end
  positive = {'real', 'scalar', 'positive', 'finite'};
  for name = {'Radius', 'Length', 'Step', 'Duration'}
    require (r.(name{1}), name{1}, {'numeric'}, positive, me);
  end
  % A cylinder whose walk stays finite (a Radius of realmax made it Inf).
  for name = {'Radius', 'Length'}
    require (r.(name{1}), name{1}, {'numeric'}, {'<=', 1e100}, me);
  end
  require (r.BinSteps, 'BinSteps', {'numeric'}, {'real', 'scalar', 'integer', '>=', 1, 'finite'}, me);
  prof = r.Profile;
  if (~ (isstruct (prof) && isscalar (prof) && all (isfield (prof, {'Kind', 'W0', 'Z0', 'Eval'})) ...
         && isa (prof.Eval, 'function_handle')))
    error ('velquor:velquor_experiment:Profile', ...
           '%s: ''Profile'' must be a profile struct from velquor_profile', me);
  end
  sp = r.Species;
  if (~ (isstruct (sp) && ~ isempty (sp) && all (isfield (sp, {'D', 'Count', 'Brightness', 'Efficiency'}))))
    error ('velquor:velquor_experiment:Species', ...
           '%s: ''Species'' must be a species struct (or struct array) from velquor_species', me);
  end
  % A profile or species edited by hand meets its constructor's checks;
  % their warnings were given where they were made.
  hush = quiet_door ();
  prof = check_profile (prof, me);
  sp = check_species (reshape (sp, 1, []), me);
  clear hush;
  boundary = boundary_of (sp, r.Boundary, me);

  dt = double (r.Step);
  T = double (r.Duration);
  k = double (r.BinSteps);
  steps = round (T / dt);
  if (steps < 1 || steps >= 2^31)
    error ('velquor:velquor_experiment:Duration', ...
           ['%s: Duration/Step = %g/%g gives %g steps, not 1 to 2^31-1: both are in seconds ' ...
            '(a 4-us step is 4e-6, a 10-s run 10)'], me, T, dt, steps);
  end
  if (mod (steps, k) ~= 0)
    error ('velquor:velquor_experiment:BinSteps', ...
           '%s: the %d steps must make whole bins of BinSteps = %d steps', me, steps, k);
  end

  exc = check_excitation (r.Excitation, me);
  det = check_detectors (r.Detectors, me);
  channels = 1 + any (~ isnan ([sp.Efficiency]));
  if (~ isempty (exc))
    acceptor = arrayfun (@(s) any (laser_states (s).AcceptorBrightness > 0), sp);
    channels = max (channels, 1 + (~ strcmp (exc.Alternation, 'none') || any (acceptor)));
    lifetimes_needed (exc, sp, me);
  end
  if (~ isempty (det) && det.Channels ~= channels)
    error ('velquor:velquor_experiment:Detectors', ...
           '%s: the detectors have %d channels, the experiment %d', me, det.Channels, channels);
  end
  bg = r.Background;
  if (isempty (bg))
    bg = zeros (1, channels);
  end
  require (bg, 'Background', {'numeric'}, {'real', 'vector', 'numel', channels, 'nonnegative', 'finite'}, me);

  ex = struct ('Radius', double (r.Radius), 'Length', double (r.Length), ...
               'Step', dt, 'Duration', T, 'Steps', steps, 'BinSteps', k, ...
               'BinTime', k * dt, 'Profile', prof, 'Species', sp, ...
               'Channels', channels, 'Background', reshape (double (bg), 1, []), ...
               'Boundary', boundary, 'Excitation', exc, 'Detectors', det);
  door_warnings (ex, me);
end

function lifetimes_needed (exc, sp, me)
  % A pulsed laser times each photon after its pulse: the donor's photons
  % need the donor's lifetime, the acceptor's (by FRET, or excited
  % directly or by the acceptor laser) the acceptor's.
  if (~ strcmp (exc.Kind, 'pulsed'))
    return;
  end
  for i = 1:numel (sp)
    e = laser_states (sp(i));
    E = e.Efficiency;
    E(isnan (E)) = 0;
    donor = e.Brightness > 0;
    acceptor = (donor & E > 0) | e.AcceptorBrightness > 0;
    missing = [any(donor & isnan (e.DonorLifetime)), any(acceptor & isnan (e.AcceptorLifetime))];
    if (any (missing))
      where = 'velquor_species';
      if (~ isempty (sp(i).States))
        where = 'velquor_states, for each state that needs it';
      end
      error ('velquor:velquor_experiment:Species', ...
             '%s: under pulsed excitation species %d needs its %s (s) on %s', me, i, ...
             strjoin ({'''DonorLifetime''', '''AcceptorLifetime'''}(missing), ' and '), where);
    end
  end
end

function door_warnings (ex, me)
  % Values that real experiments can have but that are more often a unit
  % slip, or that make the simulation a poor model: warnings, not errors.
  w0 = ex.Profile.W0;
  z0 = ex.Profile.Z0;
  if (isfinite (w0))
    sigma = sqrt (2 * max ([ex.Species.D]) * ex.Step);
    if (sigma > w0 / 2)
      warning ('velquor:velquor_experiment:largeStep', ...
               ['%s: a step of %g s moves the fastest molecules by sigma = %.3g um per axis, ' ...
                'more than W0/2 = %.3g um, so the walk jumps across the profile; take a shorter ' ...
                'Step (in seconds) or check D (in um^2/s)'], me, ex.Step, sigma, w0 / 2);
    end
    near = {};
    if (ex.Radius < 3 * w0)
      near{end+1} = sprintf ('within 3 W0 = %g um of the side wall (R = %g um)', 3 * w0, ex.Radius);
    end
    if (isfinite (z0) && ex.Length / 2 < 3 * z0)
      near{end+1} = sprintf ('within 3 Z0 = %g um of the caps (H/2 = %g um)', 3 * z0, ex.Length / 2);
    end
    if (~ isempty (near))
      warning ('velquor:velquor_experiment:nearWalls', ...
               ['%s: the profile lies %s: the walls cut it and the molecules feel them early; ' ...
                'all lengths are in um'], me, strjoin (near, ' and '));
    end
  end
  if (ex.Steps < 100)
    warning ('velquor:velquor_experiment:fewSteps', ...
             '%s: Duration/Step gives %d steps, fewer than 100; both are in seconds', me, ex.Steps);
  end
end

function b = boundary_of (sp, given, me)
  % 'open' for species of concentrations, 'reentry' for those of counts,
  % unless given. A closed cylinder cannot hold a concentration; an open
  % one with counted species is a theory's case (velquor_simulate asks
  % for concentrations there).
  open = isfield (sp, 'Concentration') && ~ any (isnan ([sp.Concentration]));
  closed = ~ isfield (sp, 'Concentration') || all (isnan ([sp.Concentration]));
  if (~ (open || closed))
    error ('velquor:velquor_experiment:Boundary', ...
           '%s: the species must all have a Count (''reentry'') or all a Concentration (''open'')', me);
  end
  b = 'reentry';
  if (open)
    b = 'open';
  end
  if (isempty (given))
    return;
  end
  if (~ (ischar (given) && any (strcmpi (given, {'reentry', 'open'}))) || (open && strcmpi (given, 'reentry')))
    error ('velquor:velquor_experiment:Boundary', ...
           '%s: ''Boundary'' must be ''reentry'' or ''open'', and ''open'' for species given a Concentration', me);
  end
  b = lower (given);
end

%!test
%! % The boundary follows the species; a wrong one is refused.
%! prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
%! c = velquor_species ('D', 100, 'Concentration', 1, 'Brightness', 1e5);
%! n = velquor_species ('D', 100, 'Count', 1, 'Brightness', 1e5);
%! base = {'Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 1e-3, 'Profile', prof};
%! assert (velquor_experiment (base{:}, 'Species', c).Boundary, 'open');
%! assert (velquor_experiment (base{:}, 'Species', n, 'Boundary', 'reentry').Boundary, 'reentry');
%! assert (velquor_experiment (base{:}, 'Species', n, 'Boundary', 'open').Boundary, 'open');
%! for bad = {{'Species', c, 'Boundary', 'reentry'}, {'Species', [c n]}, {'Species', n, 'Boundary', 3}}
%!   try
%!     velquor_experiment (base{:}, bad{1}{:});
%!     error ('accepted');
%!   catch err
%!     assert (err.identifier, 'velquor:velquor_experiment:Boundary');
%!   end
%! end

%!shared prof, one, fret
%! prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
%! one = velquor_species ('D', 400, 'Count', 2, 'Brightness', 1e5);
%! fret = velquor_species ('D', 400, 'Count', 2, 'Brightness', 1e5, 'Efficiency', 0.5);
%!test
%! ex = velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', 4e-6, 'Duration', 0.2, ...
%!                          'BinSteps', 5, 'Profile', prof, 'Species', one, 'Background', 300);
%! assert ([ex.Steps, ex.BinSteps, ex.Channels, ex.Background], [50000, 5, 1, 300]);
%! assert (ex.BinTime, 2e-5, eps);
%! assert (ex.Species, one);
%!test
%! % Any species with an efficiency makes two channels.
%! ex = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 1e-3, ...
%!                          'Profile', prof, 'Species', [one; fret]);
%! assert ([ex.Channels, ex.BinSteps, ex.Steps], [2, 1, 100]);
%! assert (ex.Background, [0 0]);
%! assert (size (ex.Species), [1 2]);
%! assert ({ex.Excitation, ex.Detectors}, {[], []});
%!test
%! % Alternation or an acceptor laser's brightness makes two channels; the
%! % lasers and detectors are kept as built, and survive a rebuild.
%! pie = velquor_excitation ('Kind', 'pulsed', 'RepetitionRate', 2e7, 'Alternation', 'PIE');
%! dye = velquor_species ('D', 400, 'Count', 2, 'Brightness', 1e5, 'DonorLifetime', 4e-9);
%! det = velquor_detectors ('DeadTime', 50e-9);
%! base = {'Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 1e-3, 'Profile', prof};
%! ex = velquor_experiment (base{:}, 'Species', dye, 'Excitation', pie, 'Detectors', det, ...
%!                          'Background', [1 2]);
%! assert (ex.Channels, 2);
%! assert ({ex.Excitation, ex.Detectors}, {pie, det});
%! assert (velquor_experiment (base{:}, 'Species', one, 'Excitation', velquor_excitation ()).Channels, 1);
%! red = velquor_species ('D', 400, 'Count', 2, 'Brightness', 0, 'AcceptorBrightness', 1e5);
%! assert (velquor_experiment (base{:}, 'Species', red, 'Excitation', velquor_excitation (), ...
%!                             'Background', [0 0]).Channels, 2);
%!error <needs its 'AcceptorLifetime'> velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 1e-3, 'Profile', prof, 'Species', velquor_species ('D', 1, 'Count', 1, 'Brightness', 1e5, 'Efficiency', 0.5, 'DonorLifetime', 1e-9), 'Excitation', velquor_excitation ('Kind', 'pulsed', 'RepetitionRate', 2e7))
%!test
%! % States need a lifetime where they shine: a dark state none.
%! st = velquor_states ('Rates', [0 1; 1 0], 'Brightness', [1e5 0], 'D', 1, 'DonorLifetime', [1e-9 NaN]);
%! ex = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 1e-3, 'Profile', prof, ...
%!                          'Species', velquor_species ('States', st, 'Count', 1), ...
%!                          'Excitation', velquor_excitation ('Kind', 'pulsed', 'RepetitionRate', 2e7));
%! assert (ex.Species.States.DonorLifetime, [1e-9 NaN]);
%!error <needs its 'DonorLifetime' \(s\) on velquor_states> velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 1e-3, 'Profile', prof, 'Species', velquor_species ('States', velquor_states ('Rates', [0 1; 1 0], 'Brightness', 1e5, 'D', 1, 'DonorLifetime', [1e-9 NaN]), 'Count', 1), 'Excitation', velquor_excitation ('Kind', 'pulsed', 'RepetitionRate', 2e7))
%!test
%! base = {'Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 1e-3, 'Profile', prof, 'Species', fret};
%! cases = {{'Radius', 0}, 'Radius'; {'Length', Inf}, 'Length'; {'Step', -1}, 'Step';
%!          {'Duration', 1e-6}, 'Duration'; {'BinSteps', 3}, 'BinSteps'; {'BinSteps', 0.5}, 'BinSteps';
%!          {'Background', 5}, 'Background'; {'Background', [1 -1]}, 'Background';
%!          {'Profile', struct('Kind', 'x')}, 'Profile'; {'Species', 3}, 'Species';
%!          {'Excitation', struct('Kind', 'pulsed')}, 'Excitation';
%!          {'Excitation', setfield(velquor_excitation(), 'DirectExcitation', -1)}, 'Excitation';
%!          {'Excitation', velquor_excitation('Kind', 'pulsed', 'RepetitionRate', 2e7)}, 'Species';
%!          {'Detectors', velquor_detectors('Channels', 1)}, 'Detectors';
%!          {'Detectors', setfield(velquor_detectors(), 'DeadTime', [1 -1])}, 'Detectors'};
%! for i = 1:rows (cases)
%!   try
%!     velquor_experiment (base{:}, cases{i, 1}{:});
%!     error ('accepted case %d', i);
%!   catch err
%!     assert (err.identifier, ['velquor:velquor_experiment:' cases{i, 2}]);
%!   end
%! end
%!test
%! % Unit slips and poor models warn, and say what is expected; the usual
%! % experiment does not.
%! base = {'Radius', 1, 'Length', 4.5, 'Step', 4e-6, 'Duration', 0.01, 'Profile', prof, 'Species', one};
%! nm = velquor_profile ('Kind', 'gaussian3d', 'W0', 300, 'Z0', 900);
%! long = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 1.2);
%! flat = velquor_profile ('Kind', 'gaussian2d', 'W0', 0.4);
%! custom = velquor_profile ('Kind', 'custom', 'Function', @(x, y, z) 0 * x);
%! cases = {{}, '', ''; {'Step', 1e-4}, 'largeStep', 'Step'; {'Profile', nm}, 'nearWalls', 'um';
%!          {'Profile', long}, 'nearWalls', 'caps'; {'Profile', flat}, 'nearWalls', 'side wall';
%!          {'Profile', flat, 'Radius', 2, 'Length', 0.1}, '', ''; {'Profile', custom, 'Radius', 0.1}, '', '';
%!          {'Duration', 2e-4}, 'fewSteps', 'seconds'};
%! for i = 1:rows (cases)
%!   args = [base, cases{i, 1}];
%!   lastwarn ('');
%!   evalc ('velquor_experiment (args{:});');
%!   [msg, id] = lastwarn ();
%!   want = '';
%!   if (! isempty (cases{i, 2}))
%!     want = ['velquor:velquor_experiment:' cases{i, 2}];
%!   end
%!   assert (strcmp (id, want) && (isempty (want) || ! isempty (strfind (msg, cases{i, 3}))), 'case %d: %s', i, msg);
%! end
%!error <both are in seconds> velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 4, 'Duration', 1, 'Profile', prof, 'Species', one)
%!error <'Species' is required> velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1, 'Duration', 1, 'Profile', prof)
%!error <whole bins> velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1, 'Duration', 10, 'BinSteps', 4, 'Profile', prof, 'Species', one)
