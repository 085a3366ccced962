function require_timestamps (S, caller)
  % A simulation run with 'Output', 'counts' has empty timestamps, which
  % would read as an experiment without photons: refuse it instead, under
  % velquor:<caller>:S.
  if (isfield (S, 'Options') && isstruct (S.Options) && isfield (S.Options, 'Output') ...
      && strcmpi (S.Options.Output, 'counts'))
    error (sprintf ('velquor:%s:S', caller), ...
           '%s: S holds counts only; simulate with ''Output'', ''timestamps'' or ''both''', caller);
  end
end
