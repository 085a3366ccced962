function r = parse_options (caller, defaults, args)
  % Name-value pairs of ARGS over the struct DEFAULTS, names matched without
  % regard to case; an unknown name or an odd count is an error under
  % velquor:<caller>:options.  The values are checked by the caller.
  names = fieldnames (defaults);
  % The usual call, whole names in pairs, is read here directly: the
  % inputParser costs milliseconds a call, which callers in loops feel.
  % Anything else goes through it, for its checks and messages.
  if (mod (numel (args), 2) == 0 && all (cellfun ('isclass', args(1:2:end), 'char')))
    r = defaults;
    known = true;
    for i = 1:2:numel (args)
      k = find (strcmpi (args{i}, names));
      if (numel (k) ~= 1)
        known = false;
        break;
      end
      r.(names{k}) = args{i + 1};
    end
    if (known)
      return;
    end
  end
  p = inputParser ();
  p.FunctionName = caller;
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
