function exc = check_excitation (exc, caller)
  % An excitation as velquor_excitation makes it, rebuilt by it from its
  % fields, so that a struct edited by hand meets the constructor's checks.
  % [] stays [] (one continuous laser).
  if (isempty (exc) && isnumeric (exc))
    return;
  end
  names = {'Kind', 'RepetitionRate', 'IRF', 'Alternation', 'Periods', 'Delay', 'Wavelengths', ...
           'DirectExcitation', 'TcspcUnit'};
  if (~ (isstruct (exc) && isscalar (exc) && all (isfield (exc, names)) && isstruct (exc.IRF) ...
         && isscalar (exc.IRF) && all (isfield (exc.IRF, {'Kind', 'Width', 'Offset', 'Time', 'Weight'}))))
    error (sprintf ('velquor:%s:Excitation', caller), ...
           '%s: ''Excitation'' must be a struct from velquor_excitation', caller);
  end
  args = {'Kind', exc.Kind, 'Alternation', exc.Alternation, 'Wavelengths', exc.Wavelengths, ...
          'DirectExcitation', exc.DirectExcitation};
  if (strcmp (exc.Kind, 'pulsed'))
    args(end+1:end+2) = {'RepetitionRate', exc.RepetitionRate};
    args(end+1:end+2) = {'TcspcUnit', exc.TcspcUnit};
  end
  if (strcmp (exc.IRF.Kind, 'table'))
    args(end+1:end+2) = {'IRF', [exc.IRF.Time(:), exc.IRF.Weight(:)]};
  else
    args(end+1:end+4) = {'IRF', exc.IRF.Width, 'IRFOffset', exc.IRF.Offset};
  end
  if (strcmp (exc.Alternation, 'usALEX'))
    args(end+1:end+2) = {'Periods', exc.Periods};
  elseif (strcmp (exc.Alternation, 'PIE'))
    args(end+1:end+2) = {'Delay', exc.Delay};
  end
  if (all (isnan (exc.Wavelengths)))
    args(5:6) = [];
  end
  try
    exc = velquor_excitation (args{:});
  catch err
    error (sprintf ('velquor:%s:Excitation', caller), '%s: ''Excitation'': %s', caller, err.message);
  end
end
