function varargout = randn (varargin)
  % Shadows the host's randn while this folder is on the path: it answers as
  % the global velquor_shadow.randn says (see private/misbehave.m).
  varargout = misbehave ('randn', varargin{:});
end
