% -*- texinfo -*-
% @deftypefn {} {@var{S} =} velquor_read_photon_hdf5 (@var{file})
% Reads the photons of a Photon-HDF5 file (versions 0.3 to 0.5, one spot),
% measured or simulated, in the shape of @code{velquor_simulate}'s result,
% so that @code{velquor_correlate}, @code{velquor_bursts} and
% @code{velquor_fret} run on it unchanged.
%
% @var{S} holds @code{Timestamps}, a cell of one sorted column of photon
% times in seconds per spectral channel, donor first (the detectors of
% @code{detectors_specs/spectral_ch1}, then @code{spectral_ch2}, @dots{});
% a file without spectral channels gives one channel per detector, or one
% channel when it has no detectors.  @code{Duration} is
% @code{/acquisition_duration} (or, where a file of version 0.3 lacks it,
% the time of the last photon), and @code{Experiment.Duration} the same, as
% @code{velquor_bursts} reads it.  @code{MeasurementType} is the file's
% measurement type, @code{TimestampsUnit} the clock period in seconds,
% and @code{Version} the format's version.
%
% Where the file has them, @var{S} also holds @code{Nanotimes} (seconds
% after the laser pulse, a cell like @code{Timestamps}), @code{TcspcUnit}
% and @code{TcspcBins}; @code{Molecule} (from @code{particles}: in a file
% of @code{velquor_write_photon_hdf5} the emitting molecule, 0 for
% background); @code{State} (from @code{/user/velquor/states/state}: the
% emitter's state, where the simulation's species had states); @code{AlexPeriod} and @code{AlexOffset} (s) and
% @code{ExcitationPeriods} (one row [start stop] per excitation source, in
% seconds within the alternation period for us-ALEX, after the pulse for
% ns-ALEX); @code{LaserRepetitionRate} (Hz); and @code{Setup},
% @code{Identity}, @code{Provenance}, @code{Sample}, @code{User} (the
% file's groups as structs) and @code{Description}.
%
% A file that cannot be used raises an error whose identifier names why:
% @code{velquor:velquor_read_photon_hdf5:file} (no such file),
% @code{:hdf5} (not an HDF5 file), @code{:format} (HDF5, but not
% Photon-HDF5 of a version read here, or several spots),
% @code{:malformed} (damaged or truncated, a mandatory field missing or of
% the wrong type, arrays of different lengths, unsorted timestamps, an
% array larger than the file holds), and @code{:unavailable} where the
% MEX-function @code{photonhdf5} is not built (the Windows release has no
% HDF5 library: read the file with Octave on Linux).  No text of the file
% is ever run.
%
% @example
% prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
% sp = velquor_species ('D', 100, 'Count', 2, 'Brightness', 2e5, 'Efficiency', 0.4);
% ex = velquor_experiment ('Radius', 1, 'Length', 3, 'Step', 1e-5, ...
%                          'Duration', 0.5, 'Profile', prof, 'Species', sp);
% file = [tempname() '.hdf5'];
% velquor_write_photon_hdf5 (file, velquor_simulate (ex, 'Seed', 1, 'Output', 'timestamps'));
% S = velquor_read_photon_hdf5 (file);
% B = velquor_bursts (S);
% delete (file);
% @end example
% @seealso{velquor_write_photon_hdf5, velquor_bursts, velquor_correlate, velquor_fret}
% @end deftypefn

function S = velquor_read_photon_hdf5 (file)
  me = 'velquor_read_photon_hdf5';
  if (nargin ~= 1 || ~ (ischar (file) && isrow (file)))
    error ('velquor:velquor_read_photon_hdf5:file', '%s: expected a file name', me);
  end
  if (exist ('photonhdf5') ~= 3)
    error ('velquor:velquor_read_photon_hdf5:unavailable', ...
           ['%s: the MEX-function photonhdf5 is not built here (the Windows release has no HDF5 ' ...
            'library): read the file with Octave on Linux'], me);
  end
  if (~ exist (file, 'file'))
    error ('velquor:velquor_read_photon_hdf5:file', '%s: no file ''%s''', me, file);
  end
  try
    [tree, attributes] = photonhdf5 (file);
  catch err
    why = regexprep (err.message, '^photonhdf5: ', '');
    switch (err.identifier)
      case 'velquor:photonhdf5:hdf5'
        error ('velquor:velquor_read_photon_hdf5:hdf5', '%s: %s', me, why);
      case 'velquor:photonhdf5:file'
        error ('velquor:velquor_read_photon_hdf5:file', '%s: %s', me, why);
      otherwise
        error ('velquor:velquor_read_photon_hdf5:malformed', '%s: %s', me, why);
    end
  end

  version = format_version (tree, attributes, me);
  [pd, where] = photon_data (tree, me);
  ticks = field (pd, 'timestamps', where, 'integer', me);
  n = numel (ticks);
  unit = positive (field (field (pd, 'timestamps_specs', where, 'group', me), ...
                          'timestamps_unit', [where '/timestamps_specs'], 'scalar', me), ...
                   [where '/timestamps_specs/timestamps_unit'], me);
  if (any (ticks(2:end) < ticks(1:end-1)))
    malformed (me, '%s/timestamps are not sorted', where);
  end
  detectors = [];
  if (isfield (pd, 'detectors'))
    detectors = same_length (field (pd, 'detectors', where, 'integer', me), n, [where '/detectors'], me);
  end
  specs = struct ();
  if (isfield (pd, 'measurement_specs'))
    specs = field (pd, 'measurement_specs', where, 'group', me);
  end
  kind = 'generic';
  if (isfield (specs, 'measurement_type'))
    kind = field (specs, 'measurement_type', [where '/measurement_specs'], 'text', me);
  elseif (~ strcmp (version, '0.3'))
    malformed (me, '%s/measurement_specs/measurement_type is missing', where);
  end
  channels = spectral_channels (specs, detectors, kind, where, me);

  % Photons of each channel, in the file's order (sorted already).
  pick = cell (1, numel (channels));
  for c = 1:numel (channels)
    if (isempty (detectors))
      pick{c} = (1:n)';
    else
      pick{c} = find (ismember (double (detectors), double (channels{c})));
    end
  end
  S.Timestamps = cellfun (@(k) double (ticks(k)) * unit, pick, 'UniformOutput', false);
  S.Duration = duration (tree, version, ticks, unit, me);
  S.Experiment = struct ('Duration', S.Duration);
  S.MeasurementType = kind;
  S.TimestampsUnit = unit;
  S.Version = version;

  if (isfield (pd, 'nanotimes'))
    nano = same_length (field (pd, 'nanotimes', where, 'integer', me), n, [where '/nanotimes'], me);
    ns = field (pd, 'nanotimes_specs', where, 'group', me);
    S.TcspcUnit = positive (field (ns, 'tcspc_unit', [where '/nanotimes_specs'], 'scalar', me), ...
                            [where '/nanotimes_specs/tcspc_unit'], me);
    if (isfield (ns, 'tcspc_num_bins'))
      S.TcspcBins = double (field (ns, 'tcspc_num_bins', [where '/nanotimes_specs'], 'scalar', me));
    end
    S.Nanotimes = cellfun (@(k) double (nano(k)) * S.TcspcUnit, pick, 'UniformOutput', false);
  end
  if (isfield (pd, 'particles'))
    who = same_length (field (pd, 'particles', where, 'integer', me), n, [where '/particles'], me);
    S.Molecule = cellfun (@(k) double (who(k)), pick, 'UniformOutput', false);
  end
  if (isfield (tree, 'user') && isfield (tree.user, 'velquor') && isfield (tree.user.velquor, 'states') ...
      && isstruct (tree.user.velquor.states) && isfield (tree.user.velquor.states, 'state'))
    at = '/user/velquor/states';
    q = same_length (field (tree.user.velquor.states, 'state', at, 'integer', me), n, [at '/state'], me);
    S.State = cellfun (@(k) double (q(k)), pick, 'UniformOutput', false);
  end
  S = alternation (S, specs, kind, unit, [where '/measurement_specs'], me);
  for g = {'setup', 'Setup'; 'identity', 'Identity'; 'provenance', 'Provenance'; 'sample', 'Sample'; 'user', 'User'}'
    if (isfield (tree, g{1}) && isstruct (tree.(g{1})))
      S.(g{2}) = tree.(g{1});
    end
  end
  if (isfield (tree, 'description'))
    S.Description = field (tree, 'description', '', 'text', me);
  end
end

function malformed (me, varargin)
  error ('velquor:velquor_read_photon_hdf5:malformed', '%s: %s', me, sprintf (varargin{:}));
end

function version = format_version (tree, attributes, me)
  name = '';
  version = '';
  if (isfield (attributes, 'format_name'))
    name = attributes.format_name;
  end
  if (isfield (attributes, 'format_version'))
    version = attributes.format_version;
  end
  if (~ strcmp (name, 'Photon-HDF5'))
    error ('velquor:velquor_read_photon_hdf5:format', ...
           '%s: the file is HDF5 but not Photon-HDF5 (its root has no format_name ''Photon-HDF5'')', me);
  end
  if (~ any (strcmp (version, {'0.3', '0.4', '0.5'})))
    error ('velquor:velquor_read_photon_hdf5:format', ...
           '%s: Photon-HDF5 version ''%s'' is not read here (0.3 to 0.5 are)', me, version);
  end
  if (~ strcmp (version, '0.3'))
    for f = {'description', 'acquisition_duration', 'setup', 'identity'}
      if (~ isfield (tree, f{1}))
        malformed (me, 'the mandatory field /%s is missing', f{1});
      end
    end
  end
end

% The group of photons: /photon_data, or /photon_data0 alone.
function [pd, where] = photon_data (tree, me)
  spots = fieldnames (tree);
  spots = spots(~ cellfun (@isempty, regexp (spots, '^photon_data\d*$', 'once')));
  if (numel (spots) > 1)
    error ('velquor:velquor_read_photon_hdf5:format', ...
           '%s: the file holds %d spots; one spot is read here', me, numel (spots));
  end
  if (isempty (spots))
    malformed (me, 'the mandatory group /photon_data is missing');
  end
  where = ['/' spots{1}];
  pd = field (tree, spots{1}, '', 'group', me);
end

% A field of group G (at path WHERE) of the kind asked for.
function v = field (g, name, where, kind, me)
  path = [where '/' name];
  if (~ isfield (g, name))
    malformed (me, 'the mandatory field %s is missing', path);
  end
  v = g.(name);
  switch (kind)
    case 'group'
      ok = isstruct (v);
    case 'text'
      ok = ischar (v);
    case 'scalar'
      ok = (isnumeric (v) || islogical (v)) && isscalar (v);
    case 'integer'
      ok = isinteger (v) && isvector (v) || (isinteger (v) && isempty (v));
    case 'vector'
      ok = isnumeric (v) && isvector (v);
  end
  if (~ ok)
    malformed (me, '%s is not of the kind the format gives it (%s)', path, kind);
  end
  if (strcmp (kind, 'integer'))
    v = v(:);
  end
end

function v = positive (v, path, me)
  v = double (v);
  if (~ (isreal (v) && isfinite (v) && v > 0))
    malformed (me, '%s must be a positive number', path);
  end
end

function v = same_length (v, n, path, me)
  if (numel (v) ~= n)
    malformed (me, '%s holds %d values for %d timestamps', path, numel (v), n);
  end
end

% The detectors of each spectral channel, in order: spectral_ch1, 2, ...
% of detectors_specs; without them (generic) each detector its own channel.
function channels = spectral_channels (specs, detectors, kind, where, me)
  ds = struct ();
  if (isfield (specs, 'detectors_specs'))
    ds = field (specs, 'detectors_specs', [where '/measurement_specs'], 'group', me);
  end
  channels = {};
  at = [where '/measurement_specs/detectors_specs'];
  for m = 1:numel (fieldnames (ds))
    name = sprintf ('spectral_ch%d', m);
    if (~ isfield (ds, name))
      break;
    end
    channels{m} = field (ds, name, at, 'vector', me);
  end
  fret = strncmp (kind, 'smFRET', 6);
  if (fret && numel (channels) < 2)
    malformed (me, '%s: a %s measurement needs spectral_ch1 (donor) and spectral_ch2 (acceptor)', at, kind);
  end
  if (fret && isempty (detectors))
    malformed (me, 'the mandatory field %s/detectors is missing', where);
  end
  if (isempty (channels) || isempty (detectors))
    if (isempty (detectors))
      channels = {[]};
    else
      channels = num2cell (unique (double (detectors)))';
    end
  end
end

function d = duration (tree, version, ticks, unit, me)
  if (isfield (tree, 'acquisition_duration'))
    d = positive (field (tree, 'acquisition_duration', '', 'scalar', me), '/acquisition_duration', me);
  elseif (isempty (ticks))
    malformed (me, '/acquisition_duration is missing and there is no photon to take it from');
  else
    d = double (ticks(end)) * unit;
  end
end

% The alternation of ALEX measurements and the pulsed laser's rate.
function S = alternation (S, specs, kind, unit, at, me)
  if (isfield (specs, 'laser_repetition_rate'))
    S.LaserRepetitionRate = positive (field (specs, 'laser_repetition_rate', at, 'scalar', me), ...
                                      [at '/laser_repetition_rate'], me);
  end
  if (isfield (specs, 'alex_period'))
    S.AlexPeriod = positive (field (specs, 'alex_period', at, 'scalar', me), [at '/alex_period'], me) * unit;
  end
  if (isfield (specs, 'alex_offset'))
    S.AlexOffset = double (field (specs, 'alex_offset', at, 'scalar', me)) * unit;
  end
  % us-ALEX gives the periods in clock ticks, ns-ALEX in TCSPC bins.
  scale = unit;
  if (~ isempty (strfind (kind, 'nsALEX')))
    if (~ isfield (S, 'TcspcUnit'))
      malformed (me, 'a %s measurement needs nanotimes and nanotimes_specs/tcspc_unit', kind);
    end
    scale = S.TcspcUnit;
  end
  periods = zeros (0, 2);
  for m = 1:8
    name = sprintf ('alex_excitation_period%d', m);
    if (~ isfield (specs, name))
      break;
    end
    p = double (field (specs, name, at, 'vector', me));
    if (numel (p) ~= 2)
      malformed (me, '%s/%s must hold two values, start and stop', at, name);
    end
    periods(m, :) = reshape (p, 1, 2) * scale;
  end
  if (~ isempty (strfind (kind, 'ALEX')) && rows (periods) < 2)
    malformed (me, '%s: a %s measurement needs alex_excitation_period1 and 2', at, kind);
  end
  if (~ isempty (periods))
    S.ExcitationPeriods = periods;
  end
end

%!shared S, file
%! ex = struct ('Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 1, 'Background', [0 0], ...
%!              'Species', struct ('D', 1, 'Count', 2, 'Brightness', 1, 'Efficiency', 0.5));
%! S = struct ('Timestamps', {{[1e-3; 2e-3; 0.5], [1.5e-3; 0.7]}}, 'Molecule', {{[1; 2; 0], [2; 1]}}, ...
%!             'Experiment', ex, 'Seed', 3);
%! file = [tempname() '.hdf5'];
%!test
%! % Our own file comes back: times within half a clock period, molecules.
%! velquor_write_photon_hdf5 (file, S, 'TimestampsUnit', 1e-8);
%! unwind_protect
%!   R = velquor_read_photon_hdf5 (file);
%! unwind_protect_cleanup
%!   unlink (file);
%! end_unwind_protect
%! for c = 1:2
%!   assert (R.Timestamps{c}, S.Timestamps{c}, 0.5e-8);
%! end
%! assert (R.Molecule, S.Molecule);
%! assert ([R.Duration, R.Experiment.Duration, R.TimestampsUnit], [1 1 1e-8]);
%! assert (R.MeasurementType, 'smFRET');
%! assert (R.User.velquor.seed, int64 (3));
%!error <velquor_read_photon_hdf5: no file> velquor_read_photon_hdf5 ('/nonexistent/x.hdf5')
%!error <expected a file name> velquor_read_photon_hdf5 (3)
%!test
%! % Without photonhdf5 (the Windows release) both functions name the way out.
%! where = fileparts (which ('photonhdf5'));
%! if (! strcmp (where, fileparts (which ('velquor_read_photon_hdf5'))))
%!   rmpath (where);
%!   unwind_protect
%!     calls = {@() velquor_read_photon_hdf5 (file), @() velquor_write_photon_hdf5 (file, S)};
%!     for i = 1:2
%!       try
%!         calls{i} ();
%!         error ('call %d worked without photonhdf5', i);
%!       catch err
%!         assert (! isempty (regexp (err.identifier, '^velquor:velquor_(read|write)_photon_hdf5:unavailable$')), err.message);
%!         assert (! isempty (strfind (err.message, 'Octave on Linux')));
%!       end
%!     end
%!   unwind_protect_cleanup
%!     addpath (where);
%!   end_unwind_protect
%! end
