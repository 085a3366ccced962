function guard = double_normals (on)
  % While the returned object lives, calls of randn (..., 'single') get
  % double normals rounded to single (the folder normals/ on the path);
  % deleting it (onCleanup: on return and on error alike) restores the
  % path.  With ON false, or the folder already on the path, it does
  % nothing.
  here = fileparts (fileparts (mfilename ('fullpath')));
  folder = fullfile (here, 'normals');
  if (~ on || any (strcmp (folder, strsplit (path (), pathsep ()))))
    guard = [];
    return;
  end
  state = warning ('off', 'Octave:shadowed-function');
  addpath (folder);
  warning (state);
  guard = onCleanup (@() rmpath (folder));
end
