function guard = double_normals (on)
  % While the returned object lives, calls of randn (..., 'single') get
  % double normals rounded to single (the folder normals/ beside this
  % file on the path: inside private/, where pkg's help index and genpath
  % do not look, so that its randn shadows nothing elsewhere);
  % deleting it (onCleanup: on return and on error alike) restores the
  % path.  With ON false, or the folder already on the path, it does
  % nothing.
  folder = fullfile (fileparts (mfilename ('fullpath')), 'normals');
  if (~ on || any (strcmp (folder, strsplit (path (), pathsep ()))))
    guard = [];
    return;
  end
  state = warning ('off', 'Octave:shadowed-function');
  addpath (folder);
  warning (state);
  guard = onCleanup (@() rmpath (folder));
end
