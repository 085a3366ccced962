% -*- texinfo -*-
% @deftypefn  {} {@var{exc} =} velquor_excitation ()
% @deftypefnx {} {@var{exc} =} velquor_excitation (@var{Name}, @var{Value}, @dots{})
% The excitation of an experiment: its lasers, their pulses and their
% alternation.
%
% Without arguments, one continuous donor laser, as an experiment without
% an excitation has.  Options:
% @table @code
% @item 'Kind'
% @qcode{'continuous'} (default) or @qcode{'pulsed'}.
% @item 'RepetitionRate'
% the pulse rate of each laser in Hz, for pulsed lasers (required there);
% the laser period is T = 1/rate.
% @item 'IRF'
% the instrument response to one pulse: a standard deviation in seconds
% (a Gaussian, default 0, an ideal pulse), or a table of two columns, times
% after the pulse in seconds (increasing, within the period) and
% non-negative weights (normalised here to sum 1).
% @item 'TcspcUnit'
% the width of a TCSPC bin in seconds, for pulsed lasers (default T/4096):
% simulated nanotimes are recorded in these bins, ceil (T/unit) of them.
% @item 'IRFOffset'
% the Gaussian's centre after the pulse in seconds (default 0).
% @item 'Alternation'
% @qcode{'none'} (default: the donor laser alone), @qcode{'usALEX'} (the
% donor laser for @code{Periods(1)} seconds, then the acceptor laser for
% @code{Periods(2)}, over and over), or @qcode{'PIE'} (also
% @qcode{'nsALEX'}: both lasers pulse at the repetition rate, the acceptor's
% pulse @code{Delay} seconds after the donor's).
% @item 'Periods'
% [tD tA], the on-times of the donor and the acceptor laser in seconds,
% for us-ALEX (required there).
% @item 'Delay'
% the acceptor pulse's delay after the donor pulse in seconds, for PIE,
% strictly between 0 and T (default T/2).
% @item 'Wavelengths'
% the lasers' wavelengths in metres, donor first (one value, or two with
% alternation; default NaN, not given), for the file's setup.
% @item 'DirectExcitation'
% the acceptor's direct excitation by the donor laser: the photons that a
% directly excited acceptor gives while the donor laser shines, per photon
% it gives in the same time under the acceptor laser (default 0; the
% brightness under each laser is given on the species, or on its states,
% @code{velquor_states}).
% The analysis' correction delta of @code{velquor_alex} is this times
% tD/tA for us-ALEX, and this for PIE, whose lasers shine equally long.
% @end table
%
% @var{exc} is a struct with the fields @code{Kind}, @code{RepetitionRate}
% and @code{LaserPeriod} (NaN when continuous), @code{IRF} (a struct:
% @code{Kind} @qcode{'gaussian'} or @qcode{'table'}, @code{Width} and
% @code{Offset} of a Gaussian, @code{Time} and @code{Weight} of a table),
% @code{Alternation} (@qcode{'none'}, @qcode{'usALEX'} or @qcode{'PIE'}),
% @code{Periods}, @code{AlexPeriod} (tD + tA) and @code{Delay} (NaN
% where they do not apply), @code{Wavelengths} (one per laser),
% @code{DirectExcitation}, @code{TcspcUnit} and @code{TcspcBins} (NaN when
% continuous), and @code{ExcitationPeriods}: one row [start stop] per laser, donor first,
% in seconds within the alternation period for us-ALEX ([0 tD; tD tD+tA])
% and after the donor pulse for PIE ([0 Delay; Delay T]), empty without
% alternation; a photon belongs to the laser whose row holds it, start
% included and stop excluded.  These rows are the @code{ExcitationPeriods}
% that @code{velquor_alex} reads.
%
% @example
% % PIE at 20 MHz, a Gaussian IRF of 120 ps at 1 ns, the acceptor pulse 25 ns later.
% exc = velquor_excitation ('Kind', 'pulsed', 'RepetitionRate', 20e6, ...
%                           'IRF', 120e-12, 'IRFOffset', 1e-9, ...
%                           'Alternation', 'PIE', 'Delay', 25e-9, ...
%                           'DirectExcitation', 0.05);
% exc.ExcitationPeriods      % [0 25e-9; 25e-9 50e-9]
% @end example
% @seealso{velquor_detectors, velquor_alex, velquor_fit_lifetime}
% @end deftypefn

function exc = velquor_excitation (varargin)
  me = 'velquor_excitation';
  r = parse_options (me, struct ('Kind', 'continuous', 'RepetitionRate', [], 'IRF', 0, ...
                                 'IRFOffset', 0, 'Alternation', 'none', 'Periods', [], ...
                                 'Delay', [], 'Wavelengths', [], 'DirectExcitation', 0, ...
                                 'TcspcUnit', []), varargin);
  kind = choice (r.Kind, 'Kind', {'continuous', 'pulsed'}, me);
  alternation = choice (r.Alternation, 'Alternation', {'none', 'usALEX', 'PIE', 'nsALEX'}, me);
  if (strcmp (alternation, 'nsALEX'))
    alternation = 'PIE';
  end
  require (r.DirectExcitation, 'DirectExcitation', {'numeric'}, ...
           {'real', 'scalar', 'nonnegative', 'finite'}, me);

  rate = NaN;
  period = NaN;
  if (strcmp (kind, 'pulsed'))
    if (isempty (r.RepetitionRate))
      error ('velquor:velquor_excitation:RepetitionRate', ...
             '%s: pulsed lasers need ''RepetitionRate'' (Hz)', me);
    end
    require (r.RepetitionRate, 'RepetitionRate', {'numeric'}, {'real', 'scalar', 'positive', 'finite'}, me);
    rate = double (r.RepetitionRate);
    period = 1 / rate;
  elseif (~ isempty (r.RepetitionRate))
    error ('velquor:velquor_excitation:RepetitionRate', ...
           '%s: ''RepetitionRate'' is for pulsed lasers (''Kind'', ''pulsed'')', me);
  end
  irf = response (r.IRF, r.IRFOffset, period, me);
  unit = NaN;
  bins = NaN;
  if (strcmp (kind, 'pulsed'))
    unit = period / 4096;
    if (~ isempty (r.TcspcUnit))
      require (r.TcspcUnit, 'TcspcUnit', {'numeric'}, {'real', 'scalar', 'positive', '<=', period}, me);
      unit = double (r.TcspcUnit);
    end
    bins = ceil (period / unit * (1 - 1e-12));
  elseif (~ isempty (r.TcspcUnit))
    error ('velquor:velquor_excitation:TcspcUnit', ...
           '%s: ''TcspcUnit'' is for pulsed lasers (''Kind'', ''pulsed'')', me);
  end

  periods = [];
  alex = NaN;
  delay = NaN;
  windows = zeros (0, 2);
  switch (alternation)
    case 'usALEX'
      if (isempty (r.Periods))
        error ('velquor:velquor_excitation:Periods', ...
               '%s: us-ALEX needs ''Periods'', [tD tA] in seconds', me);
      end
      require (r.Periods, 'Periods', {'numeric'}, {'real', 'numel', 2, 'positive', 'finite'}, me);
      periods = reshape (double (r.Periods), 1, 2);
      alex = sum (periods);
      windows = [0, periods(1); periods(1), alex];
    case 'PIE'
      if (~ strcmp (kind, 'pulsed'))
        error ('velquor:velquor_excitation:Kind', ...
               '%s: PIE interleaves pulses: it needs ''Kind'', ''pulsed''', me);
      end
      delay = period / 2;
      if (~ isempty (r.Delay))
        require (r.Delay, 'Delay', {'numeric'}, {'real', 'scalar', 'positive', '<', period}, me);
        delay = double (r.Delay);
      end
      windows = [0, delay; delay, period];
  end
  if (~ isempty (r.Periods) && ~ strcmp (alternation, 'usALEX'))
    error ('velquor:velquor_excitation:Periods', '%s: ''Periods'' is for us-ALEX', me);
  end
  if (~ isempty (r.Delay) && ~ strcmp (alternation, 'PIE'))
    error ('velquor:velquor_excitation:Delay', '%s: ''Delay'' is for PIE', me);
  end
  lasers = 1 + ~ strcmp (alternation, 'none');
  wavelengths = NaN (1, lasers);
  if (~ isempty (r.Wavelengths))
    require (r.Wavelengths, 'Wavelengths', {'numeric'}, {'real', 'numel', lasers, 'positive', 'finite'}, me);
    wavelengths = reshape (double (r.Wavelengths), 1, []);
  end
  exc = struct ('Kind', kind, 'RepetitionRate', rate, 'LaserPeriod', period, 'IRF', irf, ...
                'Alternation', alternation, 'Periods', periods, 'AlexPeriod', alex, ...
                'Delay', delay, 'Wavelengths', wavelengths, ...
                'DirectExcitation', double (r.DirectExcitation), ...
                'TcspcUnit', unit, 'TcspcBins', bins, 'ExcitationPeriods', windows);
end

function value = choice (value, name, names, me)
  if (ischar (value) && isrow (value))
    k = find (strcmpi (value, names), 1);
    if (~ isempty (k))
      value = names{k};
      return;
    end
  end
  error (sprintf ('velquor:%s:%s', me, name), '%s: ''%s'' must be one of %s', ...
         me, name, strjoin (strcat ('''', names, ''''), ', '));
end

% The IRF as a struct: a Gaussian of a width and an offset, or a table.
function irf = response (value, offset, period, me)
  require (offset, 'IRFOffset', {'numeric'}, {'real', 'scalar', 'finite'}, me);
  if (isnumeric (value) && isscalar (value))
    require (value, 'IRF', {'numeric'}, {'real', 'scalar', 'nonnegative', 'finite'}, me);
    irf = struct ('Kind', 'gaussian', 'Width', double (value), 'Offset', double (offset), ...
                  'Time', [], 'Weight', []);
    return;
  end
  require (value, 'IRF', {'numeric'}, {'real', '2d', 'ncols', 2, 'finite', 'nonempty'}, me);
  value = double (value);
  t = value(:, 1);
  w = value(:, 2);
  if (any (diff (t) <= 0) || any (t < 0) || any (t >= period) || any (w < 0) || ~ (sum (w) > 0))
    error ('velquor:velquor_excitation:IRF', ...
           ['%s: an IRF table needs increasing times in [0, T) of a pulsed laser ' ...
            'and non-negative weights that do not all vanish'], me);
  end
  irf = struct ('Kind', 'table', 'Width', NaN, 'Offset', NaN, 'Time', t, 'Weight', w / sum (w));
end

%!test
%! % The default is one continuous laser; each alternation gives its windows.
%! exc = velquor_excitation ();
%! assert ({exc.Kind, exc.Alternation}, {'continuous', 'none'});
%! assert ([exc.RepetitionRate, exc.LaserPeriod, exc.AlexPeriod, exc.Delay], NaN (1, 4));
%! assert (size (exc.ExcitationPeriods), [0 2]);
%! assert (exc.Wavelengths, NaN);
%! exc = velquor_excitation ('Alternation', 'usalex', 'Periods', [60e-6 40e-6], ...
%!                           'Wavelengths', [532e-9 635e-9]);
%! assert (exc.Wavelengths, [532e-9 635e-9]);
%! assert ({exc.Alternation, exc.AlexPeriod}, {'usALEX', 100e-6});
%! assert (exc.ExcitationPeriods, [0 60e-6; 60e-6 100e-6], eps);
%! exc = velquor_excitation ('Kind', 'pulsed', 'RepetitionRate', 40e6, 'Alternation', 'nsALEX', ...
%!                           'IRF', 1e-10, 'IRFOffset', 2e-9, 'DirectExcitation', 0.07);
%! assert ({exc.Alternation, exc.IRF.Kind}, {'PIE', 'gaussian'});
%! assert ([exc.LaserPeriod, exc.Delay, exc.IRF.Width, exc.IRF.Offset, exc.DirectExcitation], ...
%!         [25e-9, 12.5e-9, 1e-10, 2e-9, 0.07], 1e-20);
%! assert (exc.ExcitationPeriods, [0 12.5e-9; 12.5e-9 25e-9], 1e-20);
%! assert ([exc.TcspcUnit, exc.TcspcBins], [25e-9 / 4096, 4096], 1e-24);
%! exc = velquor_excitation ('Kind', 'pulsed', 'RepetitionRate', 40e6, 'TcspcUnit', 16e-12);
%! assert (exc.TcspcBins, 1563);
%! % A table IRF is normalised.
%! exc = velquor_excitation ('Kind', 'pulsed', 'RepetitionRate', 1e7, 'IRF', [0 1; 1e-10 3]);
%! assert ([exc.IRF.Time, exc.IRF.Weight], [0 0.25; 1e-10 0.75]);
%!test
%! % Each bad value, and the option its identifier names.
%! pulsed = {'Kind', 'pulsed', 'RepetitionRate', 1e7};
%! cases = {{'Kind', 'flash'}, 'Kind'; {'Kind', 'pulsed'}, 'RepetitionRate';
%!          {'RepetitionRate', 1e7}, 'RepetitionRate'; [pulsed, {'RepetitionRate', -1}], 'RepetitionRate';
%!          {'Alternation', 'PIE'}, 'Kind'; {'Alternation', 'usALEX'}, 'Periods';
%!          {'Alternation', 'usALEX', 'Periods', [1 0]}, 'Periods'; {'Periods', [1 1]}, 'Periods';
%!          [pulsed, {'Alternation', 'PIE', 'Delay', 1e-7}], 'Delay'; {'Delay', 1e-9}, 'Delay';
%!          {'DirectExcitation', -0.1}, 'DirectExcitation'; {'IRF', -1}, 'IRF';
%!          [pulsed, {'IRF', [1e-9 1; 0 1]}], 'IRF'; [pulsed, {'IRF', [0 0; 1e-9 0]}], 'IRF';
%!          [pulsed, {'IRF', [0 1; 2e-7 1]}], 'IRF'; {'IRFOffset', NaN}, 'IRFOffset';
%!          {'Alternation', 3}, 'Alternation'; {'Wavelengths', [5e-7 6e-7]}, 'Wavelengths';
%!          {'TcspcUnit', 1e-11}, 'TcspcUnit'; [pulsed, {'TcspcUnit', 1e-6}], 'TcspcUnit';
%!          {'Pulses', 2}, 'options'};
%! for i = 1:rows (cases)
%!   try
%!     velquor_excitation (cases{i, 1}{:});
%!     error ('accepted case %d', i);
%!   catch err
%!     assert (err.identifier, ['velquor:velquor_excitation:' cases{i, 2}], sprintf ('case %d: %s', i, err.message));
%!   end
%! end
