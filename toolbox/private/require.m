function require (value, name, classes, attributes, caller)
  % Checks one argument with validateattributes and raises the failure
  % under the identifier velquor:<caller>:<name>, so that callers can tell
  % the toolbox's argument errors from any other.  No argument of the
  % toolbox is sparse: the arithmetic after the door would fail on one.
  if (issparse (value))
    error (sprintf ('velquor:%s:%s', caller, name), '%s: %s must not be sparse', caller, name);
  end
  try
    validateattributes (value, classes, attributes, caller, name);
  catch err
    error (sprintf ('velquor:%s:%s', caller, name), '%s', err.message);
  end
end
