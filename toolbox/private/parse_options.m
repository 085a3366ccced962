function r = parse_options (caller, defaults, args)
  % Name-value pairs of ARGS over the struct DEFAULTS, names matched without
  % regard to case; an unknown name or an odd count is an error under
  % velquor:<caller>:options.  The values are checked by the caller.
  p = inputParser ();
  p.FunctionName = caller;
  names = fieldnames (defaults);
  for i = 1:numel (names)
    p.addParameter (names{i}, defaults.(names{i}));
  end
  try
    p.parse (args{:});
  catch err
    error (sprintf ('velquor:%s:options', caller), ...
           '%s (expected name-value pairs with the names %s)', err.message, ...
           strjoin (names', ', '));
  end
  r = p.Results;
end
