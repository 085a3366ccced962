% -*- texinfo -*-
% @deftypefn {} {@var{sp} =} velquor_species ('D', @var{D}, 'Count', @var{M}, 'Brightness', @var{B})
% @deftypefnx {} {@var{sp} =} velquor_species ('D', @var{D}, 'Concentration', @var{c}, 'Brightness', @var{B})
% @deftypefnx {} {@var{sp} =} velquor_species (@dots{}, 'Efficiency', @var{E})
% @deftypefnx {} {@var{sp} =} velquor_species ('States', @var{st}, 'Count', @var{M})
% @deftypefnx {} {@var{sp} =} velquor_species (@dots{}, 'DonorLifetime', @var{tauD}, 'AcceptorLifetime', @var{tauA}, 'AcceptorBrightness', @var{BA})
% One molecular species of an experiment.
%
% @var{M} molecules (a whole number, at least 1) that diffuse with the
% coefficient @var{D} (um^2/s, positive) and give @var{B} detected photons
% per second at the peak of the detection profile (W = 1; @var{B} >= 0).
%
% Brightness is that peak rate, not the counts per molecule (cpm) that an
% FCS measurement reports.  The cpm is the mean rate over the molecules in
% the effective volume, <count rate>/N with N = Veff <c> and Veff =
% (int W)^2/(int W^2): that is B (int W)/Veff = B (int W^2)/(int W).  For
% the 3D Gaussian, int W = (pi/2)^(3/2) w0^2 z0 and int W^2 =
% (pi/4)^(3/2) w0^2 z0, so cpm = 2^(-3/2) B = 0.354 B (for the 2D
% Gaussian 2^(-1) B): a measured cpm of 20 kHz is a Brightness of
% 5.7e4 counts/s.  @code{velquor_theory} gives the same from its
% integrals, MeanRate/N, in a cylinder that does not cut the profile.
%
% Values that are more often a unit slip than an experiment warn: D
% outside 1e-3 to 1e4 um^2/s (@code{velquor:velquor_species:unusualD}), a
% brightness above 0 and below 1e3 counts/s
% (@code{velquor:velquor_species:lowBrightness}); a dark species (B = 0)
% does not.
% @var{E}, the FRET efficiency in [0, 1], is optional: when any species of
% an experiment has one, the experiment has two channels, donor and
% acceptor, and a molecule's rate B*W is split as (1-E)*B*W to the donor
% and E*B*W to the acceptor (a species without E counts as E = 0 then).
%
% Instead of a count, a concentration @var{c} in nM (positive; 1 nM =
% 0.6022 molecules/um^3): such a species lives in an open volume
% (@code{velquor_experiment}'s @qcode{'Boundary'} @qcode{'open'}), where
% molecules come and go through the cylinder's surface.
%
% With @qcode{'States'}, @var{st} from @code{velquor_states} (at most 64
% states), each molecule switches among its states: each state has its
% own brightness, efficiency and D, and the native engine draws the
% changes at their exact times (docs/states.md).  @code{D},
% @code{Brightness} and @code{Efficiency} then default to summaries of
% the states, for the record and for the experiment's checks: D and the
% efficiency averaged over the start distribution (the efficiency weighted
% by brightness), the brightness that of the brightest state; the states
% alone govern the photons.  The host engine has no states.  Under
% lasers the states carry their own lifetimes and acceptor brightness
% (@code{velquor_states}), and the species takes none of its own.
%
% For an experiment with pulsed or alternating lasers
% (@code{velquor_experiment}'s @qcode{'Excitation'}): @var{tauD}, the
% donor's lifetime without FRET in seconds (the donor photons of a
% molecule of efficiency E decay with tauD (1 - E)); @var{tauA}, the
% acceptor's lifetime in seconds; and @var{BA}, the acceptor's peak rate
% under the acceptor laser in counts/s (default 0).  @var{B} is then the
% rate under the donor laser.  The lifetimes are NaN when not given; a
% pulsed experiment asks for those its photons need.
%
% The result is a 1x1 struct with the fields @code{D}, @code{Count},
% @code{Brightness}, @code{Efficiency} (NaN when not given) and
% @code{Concentration} (nM; NaN for a species given a count, whose
% @code{Count} is NaN when it has a concentration instead),
% @code{DonorLifetime}, @code{AcceptorLifetime},
% @code{AcceptorBrightness} and @code{States} ([] without states, so that
% species with and without states make one struct array).
% Several species are a struct array, @code{[sp1, sp2]}.
%
% @example
% low  = velquor_species ('D', 100, 'Count', 5, 'Brightness', 2e5, 'Efficiency', 0.2);
% high = velquor_species ('D', 100, 'Count', 5, 'Brightness', 2e5, 'Efficiency', 0.8);
% both = [low, high];
% % One molecule kind switching between E = 0.2 and 0.8:
% st = velquor_states ('Rates', [0 2000; 1000 0], 'Brightness', 2e5, ...
%                      'Efficiency', [0.2 0.8], 'D', 100);
% two = velquor_species ('States', st, 'Count', 5);
% @end example
% @seealso{velquor_experiment, velquor_profile, velquor_states}
% @end deftypefn

function sp = velquor_species (varargin)
  me = 'velquor_species';
  r = parse_options (me, struct ('D', [], 'Count', [], 'Brightness', [], ...
                                 'Efficiency', [], 'Concentration', [], 'DonorLifetime', [], ...
                                 'AcceptorLifetime', [], 'AcceptorBrightness', 0, 'States', []), varargin);
  st = [];
  if (~ isempty (r.States))
    if (~ (isempty (r.DonorLifetime) && isempty (r.AcceptorLifetime) && isequal (r.AcceptorBrightness, 0)))
      error ('velquor:velquor_species:States', ...
             ['%s: a species with ''States'' takes its lifetimes and acceptor brightness per state: ' ...
              'give them to velquor_states'], me);
    end
    st = check_states (r.States, me);
    r = summaries (r, st);
  end
  if (isempty (r.Count) + isempty (r.Concentration) ~= 1)
    error ('velquor:velquor_species:Count', ...
           '%s: give ''Count'' (molecules) or ''Concentration'' (nM), one of them', me);
  end
  c = NaN;
  if (isempty (r.Count))
    require (r.Concentration, 'Concentration', {'numeric'}, {'real', 'scalar', 'positive', 'finite'}, me);
    c = double (r.Concentration);
    r.Count = NaN;
  end
  for name = {'D', 'Brightness'}
    if (isempty (r.(name{1})))
      error (sprintf ('velquor:%s:%s', me, name{1}), ...
             '%s: ''%s'' is required', me, name{1});
    end
  end
  require (r.D, 'D', {'numeric'}, {'real', 'scalar', 'positive', 'finite'}, me);
  if (isnan (c))
    require (r.Count, 'Count', {'numeric'}, {'real', 'scalar', 'integer', '>=', 1, 'finite'}, me);
  end
  require (r.Brightness, 'Brightness', {'numeric'}, {'real', 'scalar', 'nonnegative', 'finite'}, me);
  E = NaN;
  if (~ isempty (r.Efficiency))
    require (r.Efficiency, 'Efficiency', {'numeric'}, {'real', 'scalar', '>=', 0, '<=', 1}, me);
    E = double (r.Efficiency);
  end
  tau = [NaN NaN];
  names = {'DonorLifetime', 'AcceptorLifetime'};
  for i = 1:2
    if (~ isempty (r.(names{i})))
      require (r.(names{i}), names{i}, {'numeric'}, {'real', 'scalar', 'positive', 'finite'}, me);
      tau(i) = double (r.(names{i}));
    end
  end
  require (r.AcceptorBrightness, 'AcceptorBrightness', {'numeric'}, ...
           {'real', 'scalar', 'nonnegative', 'finite'}, me);
  sp = struct ('D', double (r.D), 'Count', double (r.Count), ...
               'Brightness', double (r.Brightness), 'Efficiency', E, 'Concentration', c, ...
               'DonorLifetime', tau(1), 'AcceptorLifetime', tau(2), ...
               'AcceptorBrightness', double (r.AcceptorBrightness), 'States', []);
  sp.States = st;
  % Values that real experiments can have but that are more often a unit
  % slip: a warning, not an error.
  if (sp.D < 1e-3 || sp.D > 1e4)
    warning ('velquor:velquor_species:unusualD', ...
             ['%s: D = %g um^2/s is outside 1e-3 to 1e4 um^2/s; D is in um^2/s ' ...
              '(a dye in water diffuses at some 300 to 500 um^2/s; 1e-10 m^2/s is 100 um^2/s)'], me, sp.D);
  end
  if (sp.Brightness > 0 && sp.Brightness < 1e3)
    warning ('velquor:velquor_species:lowBrightness', ...
             ['%s: Brightness = %g counts/s is below 1e3 counts/s; it is the peak rate in counts ' ...
              'per second (some 1e4 to 1e6 for a dye), not per millisecond'], me, sp.Brightness);
  end
end

function st = check_states (st, me)
  % States as velquor_states makes them, rebuilt by it (so that states
  % edited by hand meet its checks), and within the engine's 64.
  names = {'Rates', 'ExcitedRates', 'Brightness', 'Efficiency', 'D', 'Start'};
  if (~ (isstruct (st) && isscalar (st) && all (isfield (st, names))))
    error ('velquor:velquor_species:States', '%s: ''States'' must be a struct from velquor_states', me);
  end
  names = [names, intersect({'DonorLifetime', 'AcceptorLifetime', 'AcceptorBrightness'}, fieldnames (st)')];
  args = reshape ([names; cellfun(@(f) st.(f), names, 'UniformOutput', false)], 1, []);
  try
    st = velquor_states (args{:});
  catch err
    error ('velquor:velquor_species:States', '%s: ''States'': %s', me, err.message);
  end
  if (numel (st.Start) > 64)
    error ('velquor:velquor_species:States', '%s: ''States'' may have at most 64 states', me);
  end
end

function r = summaries (r, st)
  % D, brightness and efficiency of a species with states, where not
  % given: over the start distribution, the brightest state's brightness.
  p = st.Start;
  if (isempty (r.D))
    r.D = sum (p .* st.D);
  end
  if (isempty (r.Brightness))
    r.Brightness = max (st.Brightness);
  end
  if (isempty (r.Efficiency) && ~ all (isnan (st.Efficiency)))
    w = p .* st.Brightness;
    if (sum (w) > 0)
      r.Efficiency = sum (w .* st.Efficiency) / sum (w);
    else
      r.Efficiency = sum (p .* st.Efficiency);
    end
  end
end

%!test
%! s = velquor_species ('D', 400, 'Count', 3, 'Brightness', 1e5);
%! assert ([s.D, s.Count, s.Brightness], [400, 3, 1e5]);
%! assert (isnan (s.Efficiency));
%! s = velquor_species ('d', single (1), 'count', int8 (2), 'brightness', 0, 'efficiency', 1);
%! assert (class (s.D), 'double');
%! assert ([s.D, s.Count, s.Brightness, s.Efficiency], [1, 2, 0, 1]);
%! assert ([s.DonorLifetime, s.AcceptorLifetime, s.AcceptorBrightness], [NaN NaN 0]);
%! s = velquor_species ('D', 1, 'Count', 1, 'Brightness', 1e5, 'DonorLifetime', 4e-9, ...
%!                      'AcceptorLifetime', 3e-9, 'AcceptorBrightness', 5e4);
%! assert ([s.DonorLifetime, s.AcceptorLifetime, s.AcceptorBrightness], [4e-9 3e-9 5e4]);
%! both = [velquor_species('D', 1, 'Count', 1, 'Brightness', 1, 'Efficiency', 0.2), s];
%! assert (size (both), [1 2]);
%!test
%! % Each bad value, and what its message names.
%! cases = {{'D', 0}, 'D'; {'D', NaN}, 'D'; {'Count', 1.5}, 'Count'; {'Count', 0}, 'Count';
%!          {'Brightness', -1}, 'Brightness'; {'Efficiency', 1.2}, 'Efficiency';
%!          {'Efficiency', [0.1 0.2]}, 'Efficiency'; {'D', 'x'}, 'D';
%!          {'DonorLifetime', 0}, 'DonorLifetime'; {'AcceptorLifetime', Inf}, 'AcceptorLifetime';
%!          {'AcceptorBrightness', -1}, 'AcceptorBrightness'};
%! for i = 1:rows (cases)
%!   args = {'D', 1, 'Count', 1, 'Brightness', 1};
%!   args(end+1:end+2) = cases{i, 1};
%!   try
%!     velquor_species (args{:});
%!     error ('accepted case %d', i);
%!   catch err
%!     assert (err.identifier, ['velquor:velquor_species:' cases{i, 2}]);
%!     assert (! isempty (strfind (err.message, cases{i, 2})));
%!   end
%! end
%!test
%! % Unusual values warn, naming the unit; usual ones and a dark species do not.
%! cases = {{'D', 1e-4}, 'unusualD'; {'D', 1e-10}, 'unusualD'; {'D', 2e4}, 'unusualD';
%!          {'Brightness', 300}, 'lowBrightness'; {'D', 400}, ''; {'Brightness', 0}, ''; {'D', 1e-3}, ''};
%! for i = 1:rows (cases)
%!   args = {'D', 400, 'Count', 1, 'Brightness', 1e5, cases{i, 1}{:}};
%!   lastwarn ('');
%!   evalc ('velquor_species (args{:});');
%!   [msg, id] = lastwarn ();
%!   if (isempty (cases{i, 2}))
%!     assert (id, '');
%!   else
%!     assert (id, ['velquor:velquor_species:' cases{i, 2}]);
%!     assert (! isempty (strfind (msg, 'per second')) || ! isempty (strfind (msg, 'um^2/s')));
%!   end
%! end
%!test
%! % The counts per molecule of FCS, mean rate over N, are 2^(-3/2) B for
%! % the 3D Gaussian and B/2 for the 2D one, in a cylinder far larger than
%! % the profile.
%! sp = velquor_species ('D', 400, 'Count', 3, 'Brightness', 1e5);
%! for p = {{'Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75}, 2^(-1.5); {'Kind', 'gaussian2d', 'W0', 0.25}, 0.5}'
%!   ex = velquor_experiment ('Radius', 4, 'Length', 20, 'Step', 1e-6, 'Duration', 1e-3, ...
%!                            'Profile', velquor_profile (p{1}{:}), 'Species', sp);
%!   T = velquor_theory (ex);
%!   assert (T.MeanRate / T.N, p{2} * 1e5, 1e-9 * 1e5);
%! end
%!error <'Count' \(molecules\) or 'Concentration'> velquor_species ('D', 1, 'Brightness', 1)
%!error <'Count' \(molecules\) or 'Concentration'> velquor_species ('D', 1, 'Count', 1, 'Concentration', 1, 'Brightness', 1)
%!error <Concentration> velquor_species ('D', 1, 'Concentration', -1, 'Brightness', 1)
%!test
%! s = velquor_species ('D', 100, 'Concentration', 2, 'Brightness', 1e5);
%! assert ([s.Concentration, isnan(s.Count), isnan(s.Efficiency)], [2 1 1]);
%! assert (isnan (velquor_species ('D', 1, 'Count', 1, 'Brightness', 1).Concentration));
%!test
%! % States: their summaries, and the states kept as velquor_states made them.
%! st = velquor_states ('Rates', [0 2000; 1000 0], 'Brightness', [1e5 3e5], ...
%!                      'Efficiency', [0.2 0.8], 'D', [100 400]);
%! s = velquor_species ('States', st, 'Count', 4);
%! assert ([s.D, s.Brightness, s.Efficiency], [300, 3e5, (1e5 * 0.2 + 6e5 * 0.8) / 7e5], 1e-12);
%! assert (s.States, st);
%! s = velquor_species ('States', st, 'Count', 4, 'D', 50);
%! assert (s.D, 50);
%! assert (isempty (velquor_species ('D', 1, 'Count', 1, 'Brightness', 1).States));
%! assert (numel ([s, velquor_species('D', 1, 'Count', 1, 'Brightness', 1)]), 2);
%!error id=velquor:velquor_species:States velquor_species ('States', 3, 'Count', 1)
%!error <per state> velquor_species ('States', velquor_states ('Rates', [0 1; 1 0], 'Brightness', 1e5, 'D', 1), 'Count', 1, 'DonorLifetime', 4e-9)
%!error <per state> velquor_species ('States', velquor_states ('Rates', [0 1; 1 0], 'Brightness', 1e5, 'D', 1), 'Count', 1, 'AcceptorBrightness', 1e5)
%!error <Rates> velquor_species ('States', setfield (velquor_states ('Rates', [0 1; 1 0], 'Brightness', 1e5, 'D', 1), 'Rates', -eye (2)), 'Count', 1)
%!error <at most 64 states> velquor_species ('States', velquor_states ('Rates', ones (65) - eye (65), 'Brightness', 1e5, 'D', 1), 'Count', 1)
%!error <expected name-value pairs> velquor_species ('D', 1, 'Count', 1, 'Brightness', 1, 'Color', 2)
%!error <expected name-value pairs> velquor_species ('D')
