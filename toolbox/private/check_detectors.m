function det = check_detectors (det, caller)
  % Detectors as velquor_detectors makes them, rebuilt by it from their
  % fields, so that a struct edited by hand meets the constructor's checks.
  % [] stays [] (ideal detection).
  if (isempty (det) && isnumeric (det))
    return;
  end
  names = {'Channels', 'Efficiency', 'Leakage', 'DeadTime', 'Afterpulsing', 'AfterpulseDelay', ...
           'DarkCounts', 'Jitter'};
  if (~ (isstruct (det) && isscalar (det) && all (isfield (det, names)) ...
         && isstruct (det.AfterpulseDelay) && isscalar (det.AfterpulseDelay) ...
         && all (isfield (det.AfterpulseDelay, {'Kind', 'Mean', 'Delay', 'Weight'}))))
    error (sprintf ('velquor:%s:Detectors', caller), ...
           '%s: ''Detectors'' must be a struct from velquor_detectors', caller);
  end
  delay = det.AfterpulseDelay.Mean;
  if (strcmp (det.AfterpulseDelay.Kind, 'table'))
    delay = [det.AfterpulseDelay.Delay(:), det.AfterpulseDelay.Weight(:)];
  end
  try
    det = velquor_detectors ('Channels', det.Channels, 'Efficiency', det.Efficiency, ...
                             'Leakage', det.Leakage, 'DeadTime', det.DeadTime, ...
                             'Afterpulsing', det.Afterpulsing, 'AfterpulseDelay', delay, ...
                             'DarkCounts', det.DarkCounts, 'Jitter', det.Jitter);
  catch err
    error (sprintf ('velquor:%s:Detectors', caller), '%s: ''Detectors'': %s', caller, err.message);
  end
end
