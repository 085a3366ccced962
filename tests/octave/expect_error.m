function expect_error (f, message)
  % Calls f and requires that it fails with the given message (Octave puts
  % the function's name in front of a MEX-function's message).
  try
    f ();
  catch err
    got = err.message;
    if (numel (got) >= numel (message) && strcmp (got(end-numel (message)+1:end), message))
      return;
    end
    error ('expected "%s", got "%s"', message, got);
  end
  error ('expected "%s", but the call succeeded', message);
end
