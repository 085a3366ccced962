function r = parse_options (caller, defaults, args)
  % Name-value pairs of ARGS over the struct DEFAULTS, names matched without
  % regard to case; an unknown name or an odd count is an error under
  % velquor:<caller>:options.  The values are checked by the caller.
  % The usual call, whole names in pairs, is read here directly: the
  % inputParser costs milliseconds a call, which callers in loops feel.
  % A name written as in DEFAULTS is found with isfield; only another
  % spelling asks for the list of names (fieldnames costs more than the
  % rest of a usual call). Anything else goes through the inputParser,
  % for its checks and messages.
  names = {};
  if (mod (numel (args), 2) == 0)
    r = defaults;
    known = true;
    for i = 1:2:numel (args)
      name = args{i};
      if (~ (ischar (name) && isrow (name)))
        known = false;
        break;
      elseif (isfield (defaults, name))
        r.(name) = args{i + 1};
      else
        if (isempty (names))
          names = fieldnames (defaults);
        end
        k = find (strcmpi (name, names));
        if (numel (k) ~= 1)
          known = false;
          break;
        end
        r.(names{k}) = args{i + 1};
      end
    end
    if (known)
      return;
    end
  end
  if (isempty (names))
    names = fieldnames (defaults);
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

