function out = misbehave (name, varargin)
  % The outputs (a cell, empty for none) of a user's own rand.m or randn.m,
  % by the mode that the global velquor_shadow holds for NAME ('' or no
  % field: the host's own answer).
  global velquor_shadow
  mode = '';
  if (isstruct (velquor_shadow) && isfield (velquor_shadow, name))
    mode = velquor_shadow.(name);
  end
  x = builtin (name, varargin{:});
  switch (mode)
    case ''
    case 'nothing'
      out = {};
      return;
    case 'error'
      error ('shadow:failed', 'the shadowing %s failed', name);
    case 'double'
      x = double (x);
    case 'short'
      x = x(1:end-1);
    case 'transposed'
      x = x.';
    case 'complex'
      x = complex (x);
    case 'int'
      x = int32 (x);
    case 'ones'
      x(:) = 1;
    case 'twos'
      x(:) = 2;
    case 'inf'
      x(:) = Inf;
    case 'nan'
      x(:) = NaN;
    case 'negative'
      x = -x;
    otherwise
      error ('shadow:mode', 'unknown shadow mode %s', mode);
  end
  out = {x};
end
