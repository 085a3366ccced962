% -*- texinfo -*-
% @deftypefn  {} {} velquor_write_photon_hdf5 (@var{file}, @var{S})
% @deftypefnx {} {} velquor_write_photon_hdf5 (@var{file}, @var{S}, @var{Name}, @var{Value}, @dots{})
% Writes the photons of a simulation as a Photon-HDF5 file (format 0.5).
%
% Photon-HDF5 is the open HDF5 layout for photon timestamps that the
% analysis tools of single-molecule fluorescence read.  @var{S} comes from
% @code{velquor_simulate} with @code{'Output'} @code{'timestamps'} or
% @code{'both'}; its channels become the detectors 0 (donor, or the only
% channel) and 1 (acceptor).  @var{file} is created or replaced.
%
% The file holds every field that the format makes mandatory:
% @code{/description}, @code{/acquisition_duration} (the experiment's
% duration), the root attributes @code{format_name} and
% @code{format_version}; @code{/photon_data/timestamps} (int64, sorted, in
% units of @code{/photon_data/timestamps_specs/timestamps_unit} seconds),
% @code{/photon_data/detectors} (uint8) and
% @code{/photon_data/measurement_specs} (@code{measurement_type}
% @code{'smFRET'} for two channels, @code{'generic'} for one, and
% @code{detectors_specs} with the donor, or the only channel, in
% @code{spectral_ch1} and the acceptor in @code{spectral_ch2});
% @code{/setup} (@code{num_pixels}, @code{num_spots},
% @code{num_spectral_ch}, @code{num_polarization_ch},
% @code{num_split_ch}, @code{modulated_excitation},
% @code{excitation_alternated}, @code{excitation_cw}, @code{lifetime} and
% @code{detectors/id}, with @code{detectors/counts}); @code{/identity}
% (format name, version and address, the software and its version, the
% creation time, the file's name); and @code{/provenance} (the simulation's
% software, version and date).  Where @var{S} has @code{Molecule},
% @code{/photon_data/particles} (uint32) holds the molecule that emitted
% each photon, 0 for background.
%
% Every group and dataset carries the attribute @code{TITLE}, the format's
% description of the field, and every scalar dataset @code{FLAVOR} =
% @qcode{'python'}, as the format's validator and PyTables-based readers
% expect.  Counts, sizes and the seed are stored as integers.
%
% @code{/user/velquor}, the place the format keeps for data of one's own,
% holds everything needed to run the simulation again: @code{seed}
% (int64), @code{version}, @code{date}, @code{host}, @code{engine},
% @code{options} (the options of @code{velquor_simulate}),
% @code{experiment} (with @code{profile} and @code{species}), and
% @code{particles}, a note on what @code{/photon_data/particles} means.
% Where a species has states (@code{velquor_species}'s @qcode{'States'})
% and @var{S} has @code{State}, @code{/user/velquor/states} keeps them:
% @code{state} (uint8), the state of each photon's emitter in the order
% of @code{/photon_data/timestamps} (1 for a species without states, 0
% for background), and for each species with states a group
% @code{species_}@var{k} with its graph (@code{num_states}, the rate
% matrices @code{rates} and @code{excited_rates} row after row,
% @code{brightness}, @code{efficiency}, @code{d}, @code{start}, and
% under lasers @code{donor_lifetime}, @code{acceptor_lifetime} and
% @code{acceptor_brightness}).
%
% Options:
% @table @code
% @item 'Description'
% the text of @code{/description} (default: one line describing the
% experiment).
% @item 'TimestampsUnit'
% the clock period in seconds, default 1e-9.  Each photon time becomes the
% nearest whole number of periods; photons that then share a tick keep the
% order donor, acceptor.
% @item 'Author'
% written to @code{/identity/author} when given.
% @end table
%
% Where the MEX-function @code{photonhdf5} is not built (the Windows
% release has no HDF5 library), the error
% @code{velquor:velquor_write_photon_hdf5:unavailable} says so: save the
% result with @code{velquor_save} instead, or write the file with Octave on
% Linux.
%
% @example
% prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
% sp = velquor_species ('D', 100, 'Count', 2, 'Brightness', 2e5, 'Efficiency', 0.4);
% ex = velquor_experiment ('Radius', 1, 'Length', 3, 'Step', 1e-5, ...
%                          'Duration', 0.5, 'Profile', prof, 'Species', sp);
% S = velquor_simulate (ex, 'Seed', 1, 'Output', 'timestamps');
% file = fullfile (tempdir (), 'fret.hdf5');
% velquor_write_photon_hdf5 (file, S, 'Description', 'two molecules at E = 0.4');
% delete (file);
% @end example
% @seealso{velquor_read_photon_hdf5, velquor_simulate, velquor_save}
% @end deftypefn

function velquor_write_photon_hdf5 (file, S, varargin)
  me = 'velquor_write_photon_hdf5';
  if (nargin < 2)
    error ('velquor:velquor_write_photon_hdf5:nargin', '%s: expected a file name and a simulation', me);
  end
  if (~ (ischar (file) && isrow (file)))
    error ('velquor:velquor_write_photon_hdf5:file', '%s: FILE must be a file name', me);
  end
  S = check_result (S, me, 'photons');    % an experiment it holds checked by the constructors
  check_simulation (S, me);
  r = parse_options (me, struct ('Description', '', 'TimestampsUnit', 1e-9, 'Author', ''), varargin);
  require (r.TimestampsUnit, 'TimestampsUnit', {'numeric'}, {'real', 'scalar', 'positive', 'finite'}, me);
  require (r.Description, 'Description', {'char'}, {}, me);
  require (r.Author, 'Author', {'char'}, {}, me);
  if (exist ('photonhdf5') ~= 3)
    error ('velquor:velquor_write_photon_hdf5:unavailable', ...
           ['%s: the MEX-function photonhdf5 is not built here (the Windows release has no HDF5 ' ...
            'library): save with velquor_save, or write the file with Octave on Linux'], me);
  end
  unit = double (r.TimestampsUnit);
  ex = S.Experiment;
  if (unit >= ex.Duration)
    error ('velquor:velquor_write_photon_hdf5:TimestampsUnit', ...
           '%s: a clock period of %g s (the unit is seconds) puts every photon of this %g-s run on one or two ticks', ...
           me, unit, ex.Duration);
  elseif (isfield (ex, 'Step') && unit > ex.Step)
    warning ('velquor:velquor_write_photon_hdf5:TimestampsUnit', ...
             '%s: a clock period of %g s is longer than the step, %g s: photons of different steps share ticks', ...
             me, unit, ex.Step);
  end
  channels = numel (S.Timestamps);

  [ticks, detectors, counts, particles, nano, order] = merged_ticks (S, unit, me);
  description = r.Description;
  if (isempty (description))
    description = describe (ex, channels);
  end

  tree.description = description;
  tree.acquisition_duration = double (ex.Duration);

  pd.timestamps = {ticks};
  pd.timestamps_specs.timestamps_unit = unit;
  pd.detectors = {detectors};
  if (~ isempty (particles))
    pd.particles = {particles};
  end
  if (channels == 2)
    pd.measurement_specs.measurement_type = 'smFRET';
  else
    pd.measurement_specs.measurement_type = 'generic';
  end
  % The field's loaders read detectors_specs whatever the measurement.
  pd.measurement_specs.detectors_specs.spectral_ch1 = {uint8(0)};
  if (channels == 2)
    pd.measurement_specs.detectors_specs.spectral_ch2 = {uint8(1)};
  end
  tree.photon_data = pd;

  % One confocal spot, one continuous laser, one pixel per channel.
  setup.num_pixels = int64 (channels);
  setup.num_spots = int64 (1);
  setup.num_spectral_ch = int64 (channels);
  setup.num_polarization_ch = int64 (1);
  setup.num_split_ch = int64 (1);
  setup.modulated_excitation = false;
  setup.excitation_alternated = {false};
  setup.excitation_cw = {true};
  setup.lifetime = false;
  setup.detectors.id = {uint8(0:channels - 1)};
  setup.detectors.counts = {int64(counts)};
  [tree.photon_data, setup, more] = lasers_of (S, ex, tree.photon_data, setup, nano, unit, me);
  tree.setup = setup;

  id.format_name = 'Photon-HDF5';
  id.format_version = '0.5';
  id.format_url = 'https://photon-hdf5.readthedocs.io/';
  id.software = 'Velquor simulator (velquor_write_photon_hdf5)';
  id.software_version = package_version ();
  id.creation_time = datestr (now (), 'yyyy-mm-dd HH:MM:SS');
  [~, base, ext] = fileparts (file);
  id.filename = [base ext];
  id.filename_full = absolute (file);
  if (~ isempty (r.Author))
    id.author = r.Author;
  end
  tree.identity = id;

  prov.software = 'Velquor simulator (velquor_simulate)';
  prov.software_version = text_or (S, 'Version');
  prov.creation_time = date_text (field_or (S, 'Date', ''));
  tree.provenance = prov;

  [tree.user.velquor, own] = record (S, ex);
  [states, t] = states_of (S, ex, counts, order, me);
  if (~ isempty (states))
    tree.user.velquor.states = states;
    own = [own; t];
  end
  own = [{'/user', 'Data of the software that wrote the file, outside the format''s own fields.'}; own; more];

  titles = titles_of (tree, '', own);
  attrs = struct ('format_name', 'Photon-HDF5', 'format_version', '0.5');
  atomic_write (file, @(name) photonhdf5 (name, tree, attrs, titles), @hdf5_signature, me);
end

% The lasers' and detectors' fields: the measurement type of S
% (smFRET-usALEX, smFRET-nsALEX, or generic/smFRET with nanotimes), the
% nanotimes and their specs, the alternation periods and repetition
% rates, the detectors' dark counts and afterpulsing, and the true
% lifetimes (nanotimes_specs/user, whose titles are in MORE).
function [pd, setup, more] = lasers_of (S, ex, pd, setup, nano, unit, me)
  more = cell (0, 2);
  kind = '';
  if (isfield (S, 'MeasurementType') && ischar (S.MeasurementType))
    kind = S.MeasurementType;
  end
  exc = [];
  if (isfield (ex, 'Excitation') && isstruct (ex.Excitation))
    exc = ex.Excitation;
  end
  channels = double (setup.num_spectral_ch);
  switch (kind)
    case 'smFRET-usALEX'
      need (S, {'AlexPeriod', 'ExcitationPeriods'}, kind, me);
      pd.measurement_specs.measurement_type = kind;
      ticks = @(t) int64 (round (t / unit));
      pd.measurement_specs.alex_period = ticks (S.AlexPeriod);
      pd.measurement_specs.alex_offset = ticks (field_or (S, 'AlexOffset', 0));
      for m = 1:2
        pd.measurement_specs.(sprintf ('alex_excitation_period%d', m)) = {ticks(S.ExcitationPeriods(m, :))};
      end
      setup.modulated_excitation = true;
      setup.excitation_alternated = {[true true]};
    case 'smFRET-nsALEX'
      need (S, {'Nanotimes', 'TcspcUnit', 'ExcitationPeriods', 'LaserRepetitionRate'}, kind, me);
      pd.measurement_specs.measurement_type = kind;
      for m = 1:2
        pd.measurement_specs.(sprintf ('alex_excitation_period%d', m)) = ...
          {int64(round (S.ExcitationPeriods(m, :) / S.TcspcUnit))};
      end
      % Interleaved pulses modulate the excitation without alternating a laser.
      setup.modulated_excitation = true;
      setup.excitation_alternated = {[false false]};
    case {'', 'smFRET', 'generic'}
    otherwise
      error ('velquor:velquor_write_photon_hdf5:S', ...
             '%s: S.MeasurementType ''%s'' is not written here (smFRET-usALEX, smFRET-nsALEX, smFRET, generic)', ...
             me, kind);
  end
  lasers = max (1, numel (setup.excitation_alternated{1}));
  rate = 0;
  if (isfield (S, 'LaserRepetitionRate'))
    rate = S.LaserRepetitionRate;
    pd.measurement_specs.laser_repetition_rate = double (rate);
  end
  setup.excitation_cw = {repmat(rate == 0, 1, lasers)};
  setup.laser_repetition_rates = {repmat(double (rate), 1, lasers)};
  if (~ isempty (exc) && all (isfinite (exc.Wavelengths)) && numel (exc.Wavelengths) == lasers)
    setup.excitation_wavelengths = {exc.Wavelengths};
  end
  if (~ isempty (nano))
    bins = double (field_or (S, 'TcspcBins', max ([double(nano); 0]) + 1));
    pd.nanotimes = {nano};
    pd.nanotimes_specs.tcspc_unit = double (S.TcspcUnit);
    pd.nanotimes_specs.tcspc_num_bins = int64 (bins);
    pd.nanotimes_specs.tcspc_range = double (S.TcspcUnit) * bins;
    setup.lifetime = true;
    setup.detectors.tcspc_units = {repmat(double (S.TcspcUnit), 1, channels)};
    setup.detectors.tcspc_num_bins = {repmat(int64 (bins), 1, channels)};
    [pd.nanotimes_specs.user, more] = lifetimes_of (ex);
  end
  if (isfield (ex, 'Detectors') && isstruct (ex.Detectors))
    setup.detectors.dcr = {double(ex.Detectors.DarkCounts)};
    setup.detectors.afterpulsing = {double(ex.Detectors.Afterpulsing)};
  end
end

function need (S, names, kind, me)
  for n = names
    if (~ isfield (S, n{1}))
      error ('velquor:velquor_write_photon_hdf5:S', '%s: a %s measurement needs S.%s', me, kind, n{1});
    end
  end
end

% The species' true lifetimes (one value a species): the donor's alone,
% the donor's under FRET tau_D (1 - E), the acceptor's, and the inverse of
% the transfer rate, tau_D (1 - E)/E.
function [user, titles] = lifetimes_of (ex)
  at = '/photon_data/nanotimes_specs/user';
  user = struct ();
  titles = {at, 'The true lifetimes of the simulated species (s), one value a species.'};
  if (~ (isfield (ex, 'Species') && all (isfield (ex.Species, {'DonorLifetime', 'AcceptorLifetime'}))))
    return;
  end
  sp = ex.Species;
  E = [sp.Efficiency];
  E(isnan (E)) = 0;
  tauD = [sp.DonorLifetime];
  values = {'tau_donor_only', tauD, 'Lifetime of the donor without FRET (s).';
            'tau_fret_donor', tauD .* (1 - E), 'Lifetime of the donor under FRET, tau_D (1 - E) (s).';
            'tau_accept_only', [sp.AcceptorLifetime], 'Lifetime of the acceptor (s).';
            'inverse_fret_rate', tauD .* (1 - E) ./ E, 'Inverse of the FRET rate, tau_D (1 - E)/E (s; Inf without FRET).'};
  for i = 1:rows (values)
    v = values{i, 2};
    if (isscalar (v))
      user.(values{i, 1}) = v;
    else
      user.(values{i, 1}) = {v};
    end
    titles(end+1, :) = {[at '/' values{i, 1}], values{i, 3}};
  end
end

function hdf5_signature (name)
  % The gateway reports the library's failures; a file that it left
  % without the format's signature is caught here too.
  fid = fopen (name, 'r');
  head = fread (fid, 8, '*uint8')';
  fclose (fid);
  if (~ isequal (head, uint8 ([137 72 68 70 13 10 26 10])))
    error ('the written file is no HDF5 file');
  end
end

function check_simulation (S, me)
  ok = isstruct (S) && isscalar (S) && all (isfield (S, {'Timestamps', 'Experiment'})) ...
       && iscell (S.Timestamps) && any (numel (S.Timestamps) == [1 2]) ...
       && isstruct (S.Experiment) && isfield (S.Experiment, 'Duration');
  if (~ ok)
    error ('velquor:velquor_write_photon_hdf5:S', ...
           '%s: S must be a simulation from velquor_simulate (with Timestamps and Experiment)', me);
  end
  % A duration the format can hold, and every photon within it.
  T = S.Experiment.Duration;
  if (~ (isnumeric (T) && isreal (T) && isscalar (T) && T > 0 && isfinite (T)))
    error ('velquor:velquor_write_photon_hdf5:S', '%s: S.Experiment.Duration must be a positive number of seconds', me);
  end
  last = @(t) isempty (t) || (isnumeric (t) && max (t(:)) <= T * (1 + 1e-9));
  if (~ all (cellfun (last, S.Timestamps)))
    error ('velquor:velquor_write_photon_hdf5:S', '%s: a photon of S lies past the duration, %g s', me, T);
  end
  require_timestamps (S, me);
end

% The emitter of each photon, one cell per channel, when S has them.
function molecule = emitters (S, counts, me)
  molecule = {};
  if (~ isfield (S, 'Molecule') || isempty (S.Molecule))
    return;
  end
  M = S.Molecule;
  ok = iscell (M) && numel (M) == numel (counts) ...
       && all (cellfun (@(m) isnumeric (m) && isreal (m) && (isvector (m) || isempty (m)), M(:)'));
  ok = ok && isequal (cellfun (@numel, M(:)'), counts) ...
       && all (cellfun (@(m) all (m(:) >= 0 & m(:) < 2^32 & m(:) == round (m(:))), M(:)'));
  if (~ ok)
    error ('velquor:velquor_write_photon_hdf5:S', ...
           '%s: S.Molecule must hold one whole number from 0 up for each photon of S.Timestamps', me);
  end
  molecule = M;
end

% All photons on one clock: whole ticks of UNIT, sorted, with the detector
% of each (0 for the first channel), the photons of each channel, and the
% emitter of each photon (empty when S has none).
function [ticks, detectors, counts, particles, nano, order] = merged_ticks (S, unit, me)
  timestamps = S.Timestamps;
  channels = numel (timestamps);
  counts = cellfun (@numel, timestamps(:)');
  molecule = emitters (S, counts, me);
  t = zeros (sum (counts), 1);
  detectors = zeros (sum (counts), 1, 'uint8');
  particles = zeros (sum (counts), 1, 'uint32');
  nanotimes = isfield (S, 'Nanotimes') && iscell (S.Nanotimes) && isfield (S, 'TcspcUnit');
  nano = zeros (sum (counts) * nanotimes, 1);
  at = 0;
  for c = 1:channels
    tc = timestamps{c};
    if (~ (isnumeric (tc) && isreal (tc) && (isvector (tc) || isempty (tc))))
      error ('velquor:velquor_write_photon_hdf5:S', '%s: S.Timestamps{%d} must be a real vector', me, c);
    end
    t(at + 1:at + numel (tc)) = double (tc(:));
    detectors(at + 1:at + numel (tc)) = c - 1;
    if (~ isempty (molecule))
      particles(at + 1:at + numel (tc)) = molecule{c}(:);
    end
    if (nanotimes)
      nano(at + 1:at + numel (tc)) = tcspc_bins (S, c, numel (tc), me);
    end
    at = at + numel (tc);
  end
  ticks = round (t / unit);
  % int64 holds ticks below 2^63; a negative or non-finite time is no photon.
  if (~ all (isfinite (ticks) & ticks >= 0 & ticks < 2^63))
    error ('velquor:velquor_write_photon_hdf5:S', ...
           '%s: photon times must be finite, non-negative and below 2^63 clock periods', me);
  end
  % A stable sort keeps the channels' order among photons of one tick.
  [ticks, order] = sort (ticks);
  ticks = int64 (ticks);
  detectors = detectors(order);
  if (isempty (molecule))
    particles = [];
  else
    particles = particles(order);
  end
  if (nanotimes)
    nano = uint16 (nano(order));
  else
    nano = [];
  end
end

% Channel C's nanotimes in whole TCSPC bins (N of them, as its photons).
function bins = tcspc_bins (S, c, n, me)
  u = S.TcspcUnit;
  nt = S.Nanotimes{c};
  limit = 65535;
  if (isfield (S, 'TcspcBins'))
    limit = min (limit, S.TcspcBins - 1);
  end
  ok = isnumeric (u) && isscalar (u) && isreal (u) && u > 0 && isfinite (u) && isnumeric (nt) ...
       && isreal (nt) && numel (nt) == n;
  if (ok)
    bins = round (double (nt(:)) / u);
    ok = all (bins >= 0 & bins <= limit);
  end
  if (~ ok)
    error ('velquor:velquor_write_photon_hdf5:S', ...
           '%s: S.Nanotimes{%d} must hold one nanotime in [0, TcspcBins TcspcUnit) for each photon', me, c);
  end
end

function name = absolute (file)
  name = file;
  if (~ (strncmp (file, '/', 1) || strncmp (file, '\\', 1) || ~ isempty (regexp (file, '^[A-Za-z]:', 'once'))))
    name = fullfile (pwd (), file);
  end
end

function text = describe (ex, channels)
  sp = ex.Species;
  text = sprintf (['Velquor simulation: %d species, %d molecules in a cylinder of radius %g um ' ...
                   'and length %g um, step %g s, %g s, %d channel(s)'], numel (sp), ...
                  sum ([sp.Count]), ex.Radius, ex.Length, ex.Step, ex.Duration, channels);
end

% /user/velquor: the simulation's record, with the titles of its nodes.
function [p, titles] = record (S, ex)
  at = '/user/velquor';
  titles = {at, 'The Velquor simulation that made these photons: enough to run it again.'};
  seed = field_or (S, 'Seed', -1);
  if (~ (isnumeric (seed) && isscalar (seed) && isreal (seed) && seed == round (seed)))
    seed = -1;
  end
  p.seed = int64 (seed);
  titles(end+1, :) = {[at '/seed'], 'Seed of velquor_simulate (-1: not recorded).'};
  p.version = text_or (S, 'Version');
  titles(end+1, :) = {[at '/version'], 'Version of the Velquor package that simulated.'};
  p.date = date_text (field_or (S, 'Date', ''));
  titles(end+1, :) = {[at '/date'], 'Date and time of the simulation.'};
  p.host = text_or (S, 'Host');
  titles(end+1, :) = {[at '/host'], 'The host that ran the simulation.'};
  opt = field_or (S, 'Options', struct ());
  if (~ isstruct (opt) || ~ isscalar (opt))
    opt = struct ();
  end
  p.engine = 'host';
  if (isfield (opt, 'Engine') && ischar (opt.Engine) && ~ isempty (opt.Engine))
    p.engine = opt.Engine;
  end
  titles(end+1, :) = {[at '/engine'], 'The engine that simulated (velquor_simulate''s option Engine).'};
  [p.options, t] = fields_of (opt, [at '/options'], 'Option %s of velquor_simulate.');
  titles = [titles; {[at '/options'], 'The options velquor_simulate ran with.'}; t];
  e = ex;
  if (isfield (e, 'Profile'))
    e = rmfield (e, 'Profile');
  end
  if (isfield (e, 'Species'))
    e = rmfield (e, 'Species');
  end
  [p.experiment, t] = fields_of (e, [at '/experiment'], 'Field %s of the experiment (velquor_experiment).');
  titles = [titles; {[at '/experiment'], 'The experiment (velquor_experiment): cylinder and lengths in um, times in s, rates in 1/s.'}; t];
  if (isfield (ex, 'Profile'))
    prof = ex.Profile;
    % A Gaussian is whole again from its kind and radii; a custom profile
    % keeps the text of its function.
    if (isfield (prof, 'Kind') && any (strcmp (prof.Kind, {'gaussian3d', 'gaussian2d', 'uniform'})) && isfield (prof, 'Eval'))
      prof = rmfield (prof, 'Eval');
    end
    [p.experiment.profile, t] = fields_of (prof, [at '/experiment/profile'], 'Field %s of the profile (velquor_profile).');
    titles = [titles; {[at '/experiment/profile'], 'The detection profile (velquor_profile); eval is the text of a custom one.'}; t];
  end
  if (isfield (ex, 'Species'))
    [p.experiment.species, t] = species_of (ex.Species, [at '/experiment/species']);
    titles = [titles; {[at '/experiment/species'], 'The species (velquor_species), one element per species; NaN: no efficiency.'}; t];
  end
  p.particles = ['/photon_data/particles: the molecule that emitted each photon, numbered from 1 ' ...
                 'over the species in order (the first Count molecules are of species 1, and so ' ...
                 'on); 0 for background'];
  titles(end+1, :) = {[at '/particles'], 'What /photon_data/particles holds.'};
end

% /user/velquor/states: each photon's state, in the file's order (ORDER of
% the photons taken channel after channel), and the graphs of the species
% with states; empty where no species has states or S has no State.
function [g, titles] = states_of (S, ex, counts, order, me)
  g = [];
  titles = cell (0, 2);
  if (~ (isfield (S, 'State') && isfield (ex, 'Species') && isfield (ex.Species, 'States')) ...
      || all (arrayfun (@(s) isempty (s.States), ex.Species)))
    return;
  end
  at = '/user/velquor/states';
  Q = S.State;
  ok = iscell (Q) && numel (Q) == numel (counts) && isequal (cellfun (@numel, Q(:)'), counts) ...
       && all (cellfun (@(q) isnumeric (q) && isreal (q) && all (q(:) >= 0 & q(:) <= 255 & q(:) == round (q(:))), Q(:)'));
  if (~ ok)
    error ('velquor:velquor_write_photon_hdf5:S', ...
           '%s: S.State must hold one state from 0 to 255 for each photon of S.Timestamps', me);
  end
  q = cellfun (@(x) x(:), Q(:), 'UniformOutput', false);
  q = vertcat (zeros (0, 1), q{:});
  g.state = {uint8(q(order))};
  titles = {at, 'The states of the molecules (velquor_states): each photon''s, and each species'' graph.';
            [at '/state'], ['The state of the emitter of each photon, in the order of /photon_data/timestamps: ' ...
                            '1 to n for a species with states, 1 for one without, 0 for background.']};
  for k = 1:numel (ex.Species)
    st = ex.Species(k).States;
    if (isempty (st))
      continue;
    end
    name = sprintf ('species_%d', k);
    here = [at '/' name];
    K = st.Rates';
    Kx = st.ExcitedRates';
    g.(name) = struct ('num_states', int64 (numel (st.Start)), 'rates', {{K(:)'}}, ...
                       'excited_rates', {{Kx(:)'}}, 'brightness', {{st.Brightness(:)'}}, ...
                       'efficiency', {{st.Efficiency(:)'}}, 'd', {{st.D(:)'}}, 'start', {{st.Start(:)'}});
    % Under lasers: each state's lifetimes and acceptor brightness (states
    % made before these existed have none).
    n = numel (st.Start);
    laser = {'donor_lifetime', 'DonorLifetime', NaN, 'Lifetime of the donor of each state without FRET, s (NaN: not given).';
             'acceptor_lifetime', 'AcceptorLifetime', NaN, 'Lifetime of the acceptor of each state, s (NaN: not given).';
             'acceptor_brightness', 'AcceptorBrightness', 0, 'Photons per second of each state''s acceptor under the acceptor laser at W = 1.'};
    for j = 1:rows (laser)
      v = repmat (laser{j, 3}, 1, n);
      if (isfield (st, laser{j, 2}))
        v = st.(laser{j, 2})(:)';
      end
      g.(name).(laser{j, 1}) = {v};
    end
    titles = [titles; {here, sprintf('The states of species %d (velquor_states).', k);
                       [here '/num_states'], 'The number of states, n.';
                       [here '/rates'], 'Rates K(i,j) from state i to j in 1/s, n x n row after row.';
                       [here '/excited_rates'], 'Rates Kx(i,j) at W = 1 that scale with the excitation, in 1/s, n x n row after row.';
                       [here '/brightness'], 'Detected photons per second of each state at W = 1.';
                       [here '/efficiency'], 'FRET efficiency of each state (NaN: one channel).';
                       [here '/d'], 'Diffusion coefficient of each state, um^2/s.';
                       [here '/start'], 'Probability of each state for a molecule that starts or enters.'};
                      strcat([here '/'], laser(:, 1)), laser(:, 4)];
  end
end

% Counts and sizes are whole numbers; every other number is a double.
function yes = integral (name)
  yes = any (strcmp (name, {'Steps', 'BinSteps', 'Channels', 'Count', 'Seed', 'Workers', ...
                            'Cluster', 'Threads', 'Segments'}));
end

% The fields of a scalar struct that a file can hold, under names in the
% file's style (BinSteps as bin_steps); a function is kept as its text.
function [g, titles] = fields_of (s, at, what)
  g = struct ();
  titles = cell (0, 2);
  for f = fieldnames (s)'
    v = s.(f{1});
    name = lower (regexprep (f{1}, '(?<=[a-z0-9])([A-Z])', '_$1'));
    if (isa (v, 'function_handle'))
      v = func2str (v);
    end
    if (ischar (v) && (isrow (v) || isempty (v)))
      g.(name) = reshape (v, 1, []);
    elseif (islogical (v) && isscalar (v))
      g.(name) = v;
    elseif ((isnumeric (v) || islogical (v)) && isreal (v) && isvector (v) && ~ isempty (v))
      if (integral (f{1}) && all (v == round (v)))
        v = int64 (v);
      else
        v = double (v);
      end
      if (isscalar (v))
        g.(name) = v;
      else
        g.(name) = {v(:)'};
      end
    else
      continue;                    % empty, or nothing a file holds (connections)
    end
    titles(end+1, :) = {[at '/' name], sprintf(what, f{1})};
  end
end

function [g, titles] = species_of (sp, at)
  % (The states of a species are kept in /user/velquor/states.)
  g = struct ();
  titles = cell (0, 2);
  for f = setdiff (fieldnames (sp)', {'States'}, 'stable')
    v = arrayfun (@(s) number_or_nan (s.(f{1})), sp);
    name = lower (regexprep (f{1}, '(?<=[a-z0-9])([A-Z])', '_$1'));
    if (integral (f{1}) && all (v == round (v)))
      g.(name) = {int64(v(:)')};
    else
      g.(name) = {double(v(:)')};
    end
    titles(end+1, :) = {[at '/' name], sprintf('Field %s of each species.', f{1})};
  end
end

function v = number_or_nan (v)
  if (~ (isnumeric (v) && isscalar (v) && isreal (v)))
    v = NaN;
  end
end

% The title of every node of TREE: the format's description, or for the
% nodes of /user our own (OWN, paths and texts).
function titles = titles_of (tree, at, own)
  if (isempty (at))
    titles = {'/', photon_hdf5_title('/')};
  else
    titles = cell (0, 2);
  end
  for f = fieldnames (tree)'
    path = [at '/' f{1}];
    text = photon_hdf5_title (path);
    if (isempty (text))
      k = find (strcmp (own(:, 1), path), 1);
      if (isempty (k))
        error ('velquor:velquor_write_photon_hdf5:title', 'velquor_write_photon_hdf5: no title for %s', path);
      end
      text = own{k, 2};
    end
    titles(end+1, :) = {path, text};
    if (isstruct (tree.(f{1})))
      titles = [titles; titles_of(tree.(f{1}), path, own)];
    end
  end
end

function v = field_or (S, name, default)
  v = default;
  if (isfield (S, name) && ~ isempty (S.(name)))
    v = S.(name);
  end
end

function text = text_or (S, name)
  text = field_or (S, name, '');
  if (~ (ischar (text) && (isrow (text) || isempty (text))))
    text = '';
  end
  text = reshape (text, 1, []);
end

function text = date_text (d)
  if (isnumeric (d) && isscalar (d))
    text = datestr (d, 'yyyy-mm-dd HH:MM:SS');
  elseif (ischar (d))
    % velquor_simulate's ISO 8601 date, in the format's own form.
    text = regexprep (d, '^(\d{4}-\d\d-\d\d)T', '$1 ');
  else
    text = '';
  end
end

%!shared S1, S2, file
%! ex1 = struct ('Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 1, 'Background', 0, ...
%!               'Species', struct ('D', 1, 'Count', 1, 'Brightness', 1, 'Efficiency', []));
%! S1 = struct ('Timestamps', {{[1e-3; 2e-3]}}, 'Experiment', ex1);
%! S2 = struct ('Timestamps', {{[1e-3; 2e-3], 1.5e-3}}, 'Experiment', ex1, ...
%!              'Options', struct ('Output', 'counts'));
%! file = [tempname() '.hdf5'];
%!test
%! unwind_protect
%!   velquor_write_photon_hdf5 (file, S1);
%!   fid = fopen (file, 'r');
%!   magic = fread (fid, 8, 'uint8')';
%!   fclose (fid);
%!   assert (magic, [137 72 68 70 13 10 26 10]);   % the HDF5 signature
%! unwind_protect_cleanup
%!   unlink (file);
%! end_unwind_protect
%!test
%! % Every refusal names what was wrong and leaves no file behind.
%! bad = S1;
%! bad.Timestamps = {[1e-3; -1]};
%! huge = S1;
%! huge.Timestamps = {1e10};
%! cases = {{file, S2}, 'S'; {file, bad}, 'S'; {file, huge}, 'S'; {file, struct('Timestamps', 1)}, 'S';
%!          {file, S1, 'TimestampsUnit', 0}, 'TimestampsUnit'; {3, S1}, 'file';
%!          {file, S1, 'Colour', 1}, 'options'; {file, S1, 'Author', 7}, 'Author'};
%! for i = 1:rows (cases)
%!   try
%!     velquor_write_photon_hdf5 (cases{i, 1}{:});
%!     error ('accepted case %d', i);
%!   catch err
%!     assert (err.identifier, ['velquor:velquor_write_photon_hdf5:' cases{i, 2}]);
%!   end
%!   assert (! exist (file, 'file'));
%! end
%!error <no folder> velquor_write_photon_hdf5 (fullfile (tempname (), 'no', 'x.hdf5'), S1)
%!test
%! % A result of velquor_simulate is checked by the constructors, and its
%! % clock must be finer than the run; a clock coarser than the step warns.
%! sp = velquor_species ('D', 100, 'Count', 1, 'Brightness', 1e5);
%! ex = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 0.01, ...
%!                          'Profile', velquor_profile ('Kind', 'gaussian2d', 'W0', 0.5), ...
%!                          'Species', sp, 'Background', 1e3);
%! R = velquor_simulate (ex, 'Seed', 1, 'Output', 'timestamps');
%! long = R;
%! long.Experiment.Duration = NaN;
%! dim = R;
%! dim.Experiment.Species.Brightness = -1;
%! cases = {{file, long}, 'velquor:velquor_experiment:Duration';
%!          {file, dim}, 'velquor:velquor_species:Brightness';
%!          {file, R, 'TimestampsUnit', 12.5}, 'velquor:velquor_write_photon_hdf5:TimestampsUnit';
%!          {[file char(0) 'x'], R}, 'velquor:velquor_write_photon_hdf5:file'};
%! for i = 1:rows (cases)
%!   try
%!     velquor_write_photon_hdf5 (cases{i, 1}{:});
%!     error ('accepted case %d', i);
%!   catch err
%!     assert (err.identifier, cases{i, 2});
%!   end
%!   assert (! exist (file, 'file'));
%! end
%! lastwarn ('');
%! unwind_protect
%!   velquor_write_photon_hdf5 (file, R, 'TimestampsUnit', 1e-4);
%!   [~, id] = lastwarn ();
%!   assert (id, 'velquor:velquor_write_photon_hdf5:TimestampsUnit');
%! unwind_protect_cleanup
%!   delete (file);
%! end_unwind_protect
%!test
%! % States: each photon's state in the file's order, read back beside its
%! % molecule, and the graph row after row.
%! st = velquor_states ('Rates', [0 4e3; 2e3 0], 'Brightness', [1e5 3e5], 'Efficiency', [0.2 0.8], 'D', 100, ...
%!                      'DonorLifetime', [4e-9 3e-9]);
%! two = [velquor_species('States', st, 'Count', 2), velquor_species('D', 100, 'Count', 1, 'Brightness', 1e5, 'Efficiency', 0.5)];
%! ex = velquor_experiment ('Radius', 1, 'Length', 3, 'Step', 1e-5, 'Duration', 0.05, ...
%!                          'Profile', velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75), ...
%!                          'Species', two, 'Background', [1e3 1e3]);
%! S = velquor_simulate (ex, 'Seed', 2, 'Output', 'timestamps', 'Progress', false);
%! unwind_protect
%!   velquor_write_photon_hdf5 (file, S);
%!   R = velquor_read_photon_hdf5 (file);
%!   for c = 1:2
%!     [~, i] = sort (S.Timestamps{c});
%!     assert (R.Molecule{c}, S.Molecule{c}(i));
%!     assert (R.State{c}, S.State{c}(i));
%!     assert (all (R.State{c}(R.Molecule{c} == 0) == 0) && all (R.State{c}(R.Molecule{c} == 3) == 1));
%!   end
%!   assert (any (R.State{1} == 2));
%!   g = R.User.velquor.states.species_1;
%!   assert (reshape (g.rates, 2, 2)', st.Rates);
%!   assert ([g.brightness, g.efficiency, g.start], [st.Brightness', st.Efficiency', st.Start'], 1e-12);
%!   assert ([g.donor_lifetime, g.acceptor_lifetime, g.acceptor_brightness], [4e-9 NaN 0; 3e-9 NaN 0]);
%!   assert (! isfield (R.User.velquor.states, 'species_2'));
%! unwind_protect_cleanup
%!   unlink (file);
%! end_unwind_protect
%!test
%! % PIE and us-ALEX simulations come back from the reader as they went:
%! % photons, nanotimes in their bins, excitation periods, rates; a bad
%! % nanotime is refused.
%! prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.3, 'Z0', 0.9);
%! sp = velquor_species ('D', 100, 'Count', 2, 'Brightness', 2e5, 'Efficiency', 0.4, ...
%!                       'DonorLifetime', 4e-9, 'AcceptorLifetime', 3e-9, 'AcceptorBrightness', 1e5);
%! pie = velquor_excitation ('Kind', 'pulsed', 'RepetitionRate', 40e6, 'IRFOffset', 1e-9, ...
%!                           'Alternation', 'PIE', 'Delay', 10e-9);
%! alex = velquor_excitation ('Alternation', 'usALEX', 'Periods', [60e-6 40e-6]);
%! unwind_protect
%!   for exc = {pie, alex}
%!     ex = velquor_experiment ('Radius', 1, 'Length', 3, 'Step', 1e-5, 'Duration', 0.05, ...
%!                              'Profile', prof, 'Species', sp, 'Excitation', exc{1}, ...
%!                              'Background', [100 100]);
%!     evalc ('S = velquor_simulate (ex, ''Seed'', 2, ''Output'', ''timestamps'');');
%!     velquor_write_photon_hdf5 (file, S);
%!     R = velquor_read_photon_hdf5 (file);
%!     assert (R.MeasurementType, S.MeasurementType);
%!     % The periods are stored in whole TCSPC bins (PIE) or clock ticks.
%!     tick = 1e-9;
%!     if (isfield (S, 'TcspcUnit'))
%!       tick = S.TcspcUnit;
%!     end
%!     assert (R.ExcitationPeriods, S.ExcitationPeriods, 0.5 * tick);
%!     for c = 1:2
%!       assert (R.Timestamps{c}, S.Timestamps{c}, 0.5e-9 * (1 + 1e-9));
%!     end
%!     if (strcmp (exc{1}.Alternation, 'PIE'))
%!       assert (R.Nanotimes, S.Nanotimes, 1e-3 * S.TcspcUnit);
%!       assert ([R.TcspcUnit, R.TcspcBins, R.LaserRepetitionRate], ...
%!               [S.TcspcUnit, S.TcspcBins, S.LaserRepetitionRate]);
%!       bad = S;
%!       bad.Nanotimes{1}(1) = 2 * S.TcspcBins * S.TcspcUnit;
%!       try
%!         velquor_write_photon_hdf5 (file, bad);
%!         error ('accepted a nanotime past the period');
%!       catch err
%!         assert (err.identifier, 'velquor:velquor_write_photon_hdf5:S');
%!       end
%!     else
%!       assert ([R.AlexPeriod, R.AlexOffset], [100e-6, 0], 1e-15);
%!     end
%!   end
%! unwind_protect_cleanup
%!   unlink (file);
%! end_unwind_protect
