function S = detect_photons (S, ex, seed, stamps)
  % The lasers and the detectors of EX (its Excitation and Detectors) on
  % the simulated photons of S (each channel's times and molecules, sorted):
  % photonsim's detection pass sorts the molecules' photons by laser and
  % dye with the rates of their emitting states (S.State), times them
  % after their pulses, sends them to the channels and
  % through the detectors.  The counts are binned from the detected
  % photons; the photons are kept when STAMPS.  S gains the fields of the
  % excitation that the analysis reads (docs/alex-lifetime.md).
  exc = ex.Excitation;
  det = ex.Detectors;
  if (isempty (det))
    det = velquor_detectors ('Channels', ex.Channels);
  end
  typed = ~ isempty (exc);
  if (~ typed)
    exc = velquor_excitation ();
  end
  pulsed = strcmp (exc.Kind, 'pulsed');
  alternation = find (strcmp (exc.Alternation, {'none', 'usALEX', 'PIE'})) - 1;
  irf = zeros (0, 2);
  if (strcmp (exc.IRF.Kind, 'table'))
    irf = [exc.IRF.Time, exc.IRF.Weight];
  end
  ap = det.AfterpulseDelay;
  aptable = zeros (0, 2);
  if (strcmp (ap.Kind, 'table'))
    aptable = [ap.Delay, ap.Weight];
  end
  given = @(v) sum (v(~ isnan (v)));           % 0 where not given
  periods = [exc.Periods, NaN];
  P = [seed, ex.Steps * ex.Step, ex.Channels, typed, pulsed, alternation, given(exc.LaserPeriod), ...
       given(exc.Delay), given(exc.AlexPeriod), given(periods(1)), strcmp(exc.IRF.Kind, 'table'), ...
       given(exc.IRF.Offset), given(exc.IRF.Width), det.Leakage, strcmp(ap.Kind, 'table'), ap.Mean];
  emitters = zeros (0, 7);
  first = zeros (0, 1);
  if (typed)
    [emitters, first] = emitter_table (ex, exc);
  end
  photons = cell (ex.Channels, 1);
  for c = 1:ex.Channels
    m = S.Molecule{c};
    photons{c} = [S.Timestamps{c}, m, repmat(c - 1, numel (m), 1)];
    if (typed)
      % Each photon's row of the emitters: its molecule in its state.
      row = zeros (size (m));
      k = m > 0;
      row(k) = first(m(k)) + S.State{c}(k) - 1;
      photons{c}(:, 4) = row;
    end
  end
  photons = vertcat (zeros (0, 3 + typed), photons{:});
  detectors = [det.Efficiency; det.DeadTime; det.Afterpulsing; det.DarkCounts; det.Jitter]';
  [t, who, channel, nano, source] = photonsim ('detect', P, photons, emitters, detectors, irf, aptable);
  % Other fields of one value a photon (the emitting state) follow their
  % photons; a dark count or an afterpulse has 0.
  follow = {};
  for f = {'State'}
    if (isfield (S, f{1}) && iscell (S.(f{1})) && numel (S.(f{1})) == ex.Channels)
      follow{end+1} = f{1};
      values = vertcat (zeros (0, 1), S.(f{1}){:});
      got = zeros (size (t));
      got(source > 0) = values(source(source > 0));
      S.(f{1}) = got;
    end
  end

  bins = ex.Steps / ex.BinSteps;
  S.Counts = zeros (bins, ex.Channels);
  for c = 1:ex.Channels
    k = channel == c - 1;
    b = min (bins, floor (t(k) / ex.BinTime) + 1);
    S.Counts(:, c) = accumarray (b, 1, [bins, 1]);
    for f = follow
      part.(f{1}){c} = S.(f{1})(k);
    end
    if (stamps)
      S.Timestamps{c} = t(k);
      S.Molecule{c} = who(k);
      if (pulsed)
        % Recorded in TCSPC bins: a nanotime is its bin's start.
        S.Nanotimes{c} = min (floor (nano(k) / exc.TcspcUnit), exc.TcspcBins - 1) * exc.TcspcUnit;
      end
    else
      S.Timestamps{c} = zeros (0, 1);
      S.Molecule{c} = zeros (0, 1);
    end
  end
  for f = follow
    S.(f{1}) = part.(f{1});
    if (~ stamps)
      S.(f{1}) = repmat ({zeros(0, 1)}, 1, ex.Channels);
    end
  end
  if (~ typed)
    return;
  end
  if (pulsed)
    if (~ stamps)
      S.Nanotimes = repmat ({zeros(0, 1)}, 1, ex.Channels);
    end
    S.TcspcUnit = exc.TcspcUnit;
    S.TcspcBins = exc.TcspcBins;
    S.LaserRepetitionRate = exc.RepetitionRate;
  end
  switch (exc.Alternation)
    case 'usALEX'
      S.MeasurementType = 'smFRET-usALEX';
      S.AlexPeriod = exc.AlexPeriod;
      S.AlexOffset = 0;
      S.ExcitationPeriods = exc.ExcitationPeriods;
    case 'PIE'
      S.MeasurementType = 'smFRET-nsALEX';
      S.ExcitationPeriods = exc.ExcitationPeriods;
    otherwise
      S.MeasurementType = 'generic';
      if (ex.Channels == 2)
        S.MeasurementType = 'smFRET';
      end
  end
end

function [table, first] = emitter_table (ex, exc)
  % One row a counted molecule in each of its states, in order over the
  % species: [donor E acceptor direct rate tauD tauA], rates in counts/s
  % at W = 1; rate is the one the state is simulated with
  % (simulation_rate).  FIRST(m): molecule m's first row.
  table = zeros (0, 7);
  first = zeros (0, 1);
  for sp = ex.Species
    e = laser_states (sp);
    E = e.Efficiency;
    if (all (isnan (E)) || ex.Channels == 1)
      E(:) = 0;
    end
    direct = exc.DirectExcitation * e.AcceptorBrightness;
    tau = [e.DonorLifetime(:), e.AcceptorLifetime(:)];
    tau(isnan (tau)) = 0;
    rate = simulation_rate (e, exc);
    block = [e.Brightness(:), E(:), e.AcceptorBrightness(:), direct(:), rate(:), tau];
    n = size (block, 1);
    first = [first; size(table, 1) + n * (0:sp.Count - 1)' + 1];
    table = [table; repmat(block, sp.Count, 1)];
  end
end
