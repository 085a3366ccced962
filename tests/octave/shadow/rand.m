function varargout = rand (varargin)
  % Shadows the host's rand while this folder is on the path: it answers as
  % the global velquor_shadow.rand says (see private/misbehave.m).
  varargout = misbehave ('rand', varargin{:});
end
