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
% @code{'smFRET'} with the donor in @code{detectors_specs/spectral_ch1}
% and the acceptor in @code{spectral_ch2} for two channels,
% @code{'generic'} for one); @code{/setup} (@code{num_pixels},
% @code{num_spots}, @code{num_spectral_ch}, @code{num_polarization_ch},
% @code{num_split_ch}, @code{modulated_excitation},
% @code{excitation_alternated}, @code{excitation_cw}, @code{lifetime} and
% @code{detectors/id}, with @code{detectors/counts}); @code{/identity}
% (format name, version and address, the software and its version, the
% creation time, the file's name); and @code{/provenance} (the simulation's
% software, version and date).  The simulation's parameters (seed, step,
% cylinder, species, background) go to @code{/user/velquor}, the place
% the format keeps for data of one's own.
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
% @example
% prof = velquor_profile ('gaussian3d', 0.25, 0.75);
% sp = velquor_species ('D', 100, 'Count', 2, 'Brightness', 2e5, 'Efficiency', 0.4);
% ex = velquor_experiment ('Radius', 1, 'Length', 3, 'Step', 1e-5, ...
%                          'Duration', 0.5, 'Profile', prof, 'Species', sp);
% S = velquor_simulate (ex, 'Seed', 1, 'Output', 'timestamps');
% file = fullfile (tempdir (), 'fret.hdf5');
% velquor_write_photon_hdf5 (file, S, 'Description', 'two molecules at E = 0.4');
% delete (file);
% @end example
% @seealso{velquor_simulate, velquor_save}
% @end deftypefn

function velquor_write_photon_hdf5 (file, S, varargin)
  me = 'velquor_write_photon_hdf5';
  if (nargin < 2)
    error ('velquor:velquor_write_photon_hdf5:nargin', '%s: expected a file name and a simulation', me);
  end
  if (~ (ischar (file) && isrow (file)))
    error ('velquor:velquor_write_photon_hdf5:file', '%s: FILE must be a file name', me);
  end
  S = check_result (S, me);
  require_timestamps (S, me);
  r = parse_options (me, struct ('Description', '', 'TimestampsUnit', 1e-9, 'Author', ''), varargin);
  require (r.TimestampsUnit, 'TimestampsUnit', {'numeric'}, {'real', 'scalar', 'positive', 'finite'}, me);
  require (r.Description, 'Description', {'char'}, {}, me);
  require (r.Author, 'Author', {'char'}, {}, me);
  unit = double (r.TimestampsUnit);
  ex = S.Experiment;
  if (unit >= ex.Duration)
    error ('velquor:velquor_write_photon_hdf5:TimestampsUnit', ...
           '%s: a clock period of %g s (the unit is seconds) puts every photon of this %g-s run on one or two ticks', ...
           me, unit, ex.Duration);
  elseif (unit > ex.Step)
    warning ('velquor:velquor_write_photon_hdf5:TimestampsUnit', ...
             '%s: a clock period of %g s is longer than the step, %g s: photons of different steps share ticks', ...
             me, unit, ex.Step);
  end
  channels = numel (S.Timestamps);

  [ticks, detectors, counts] = merged_ticks (S.Timestamps, unit, me);
  description = r.Description;
  if (isempty (description))
    description = describe (ex, channels);
  end

  tree.description = description;
  tree.acquisition_duration = double (ex.Duration);

  pd.timestamps = {ticks};
  pd.timestamps_specs.timestamps_unit = unit;
  pd.detectors = {detectors};
  if (channels == 2)
    pd.measurement_specs.measurement_type = 'smFRET';
    pd.measurement_specs.detectors_specs.spectral_ch1 = {uint8(0)};
    pd.measurement_specs.detectors_specs.spectral_ch2 = {uint8(1)};
  else
    pd.measurement_specs.measurement_type = 'generic';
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
  prov.software_version = field_or (S, 'Version', '');
  prov.creation_time = date_text (field_or (S, 'Date', ''));
  tree.provenance = prov;

  tree.user.velquor = parameters (S, ex);

  attrs = struct ('format_name', 'Photon-HDF5', 'format_version', '0.5');
  atomic_write (file, @(name) photonhdf5 (name, tree, attrs), @hdf5_signature, me);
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

% All photons on one clock: whole ticks of UNIT, sorted, with the detector
% of each (0 for the first channel), and the photons of each channel.
function [ticks, detectors, counts] = merged_ticks (timestamps, unit, me)
  channels = numel (timestamps);
  counts = cellfun (@numel, timestamps(:)');
  t = zeros (sum (counts), 1);
  detectors = zeros (sum (counts), 1, 'uint8');
  at = 0;
  for c = 1:channels
    tc = timestamps{c};
    if (~ (isnumeric (tc) && isreal (tc) && (isvector (tc) || isempty (tc))))
      error ('velquor:velquor_write_photon_hdf5:S', '%s: S.Timestamps{%d} must be a real vector', me, c);
    end
    t(at + 1:at + numel (tc)) = double (tc(:));
    detectors(at + 1:at + numel (tc)) = c - 1;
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

function p = parameters (S, ex)
  p.seed = double (field_or (S, 'Seed', NaN));
  p.host = field_or (S, 'Host', '');
  p.radius = double (ex.Radius);
  p.length = double (ex.Length);
  p.step = double (ex.Step);
  p.duration = double (ex.Duration);
  p.background = {double(ex.Background)};
  sp = ex.Species;
  p.species_D = {[sp.D]};
  p.species_count = {[sp.Count]};
  p.species_brightness = {[sp.Brightness]};
  % A species without an efficiency counts as E = 0 in two channels.
  E = arrayfun (@(s) efficiency (s), sp);
  p.species_efficiency = {E};
  if (~ ischar (p.host))
    p.host = '';
  end
end

function E = efficiency (s)
  E = s.Efficiency;
  if (isempty (E) || isnan (E))
    E = 0;
  end
end

function v = field_or (S, name, default)
  v = default;
  if (isfield (S, name) && ~ isempty (S.(name)))
    v = S.(name);
  end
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
%! sp = velquor_species ('D', 100, 'Count', 1, 'Brightness', 1e5);
%! ex1 = velquor_experiment ('Radius', 1, 'Length', 2, 'Step', 1e-5, 'Duration', 0.01, ...
%!                           'Profile', velquor_profile ('gaussian2d', 0.5), 'Species', sp, ...
%!                           'Background', 1e3);
%! S1 = velquor_simulate (ex1, 'Seed', 1, 'Output', 'timestamps');
%! S2 = velquor_simulate (ex1, 'Seed', 1);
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
%! long = S1;
%! long.Experiment.Duration = NaN;
%! cases = {{file, S2}, 'S'; {file, bad}, 'S'; {file, huge}, 'S'; {file, struct('Timestamps', 1)}, 'S';
%!          {file, long}, 'velquor_experiment:Duration';
%!          {file, S1, 'TimestampsUnit', 0}, 'TimestampsUnit'; {3, S1}, 'file';
%!          {file, S1, 'TimestampsUnit', 12.5}, 'TimestampsUnit';
%!          {[file char(0) 'x'], S1}, 'file';
%!          {file, S1, 'Colour', 1}, 'options'; {file, S1, 'Author', 7}, 'Author'};
%! for i = 1:rows (cases)
%!   try
%!     velquor_write_photon_hdf5 (cases{i, 1}{:});
%!     error ('accepted case %d', i);
%!   catch err
%!     want = ['velquor:velquor_write_photon_hdf5:' cases{i, 2}];
%!     if (any (cases{i, 2} == ':'))
%!       want = ['velquor:' cases{i, 2}];
%!     end
%!     assert (err.identifier, want);
%!   end
%!   assert (! exist (file, 'file'));
%! end
%!error <no folder> velquor_write_photon_hdf5 (fullfile (tempname (), 'no', 'x.hdf5'), S1)
%!test
%! % A clock coarser than the step merges photons of different steps: a warning.
%! lastwarn ('');
%! unwind_protect
%!   velquor_write_photon_hdf5 (file, S1, 'TimestampsUnit', 1e-4);
%!   [~, id] = lastwarn ();
%!   assert (id, 'velquor:velquor_write_photon_hdf5:TimestampsUnit');
%! unwind_protect_cleanup
%!   delete (file);
%! end_unwind_protect
