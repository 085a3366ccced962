function r = randn (varargin)
  % Standard normal samples for callers that ask for class single, made as
  % double normals rounded to single: velquor_simulate puts this folder on
  % the path while it runs (option 'Normals', 'double') because some
  % hosts' single-precision randn is biased.  Every other call goes to the
  % host's own randn unchanged.
  if (nargin > 0 && ischar (varargin{end}) && strcmpi (varargin{end}, 'single'))
    r = single (builtin ('randn', varargin{1:end-1}));
  elseif (nargout > 0 || nargin == 0)
    r = builtin ('randn', varargin{:});
  else
    builtin ('randn', varargin{:});    % setting the state returns nothing
  end
end
