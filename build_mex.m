function outdir = build_mex (outdir)
  % BUILD_MEX  Build the MEX-functions with the host's own mex command.
  %
  %   build_mex           builds into build/mex beside this file
  %   build_mex (OUTDIR)  builds into OUTDIR (created when missing)
  %   OUTDIR = build_mex (...)
  %
  %   Compiles each MEX-function of cmake/mexfunctions.txt (the list every
  %   build reads) from the sources beside this file and copies its help
  %   file (such as dyewalk.m) next to it; then addpath (OUTDIR) makes
  %   "dyewalk", "help dyewalk" and the others work. A MEX-function that
  %   needs a library (photonhdf5: HDF5) is built where that library is
  %   found (GNU Octave on Debian, libhdf5-dev) and left out otherwise.
  %
  %   GNU Octave: mex is mkoctfile --mex; the sources are compiled for
  %   Octave's mex.h (define MEXHOST_OCTAVE) with the list's flags, those of
  %   the CMake Release build.
  %   MATLAB: plain mex with the include folders and nothing else (untested).
  root = fileparts (mfilename ('fullpath'));
  if (nargin < 1 || isempty (outdir))
    outdir = fullfile (root, 'build', 'mex');
  end
  if (~exist (outdir, 'dir'))
    mkdir (outdir);
  end
  list = read_list (fullfile (root, 'cmake', 'mexfunctions.txt'));
  includes = cellfun (@(d) ['-I' fullfile(root, d)], list.include, 'UniformOutput', false);
  octave = exist ('OCTAVE_VERSION', 'builtin') ~= 0;
  hdf5 = '/usr/include/hdf5/serial';
  built = {};
  if (octave)
    % mkoctfile takes the compiler's flags from the environment.
    saved = getenv ('CXXFLAGS');
    setenv ('CXXFLAGS', strjoin ([list.release, list.flags, list.module], ' '));
  end
  try
    for i = 1:numel (list.mex)
      name = list.mex{i};
      sources = cellfun (@(f) fullfile (root, f), list.sources{i}, 'UniformOutput', false);
      libs = {};
      if (any (strcmp (list.needs{i}, 'hdf5')))
        if (~ (octave && exist (fullfile (hdf5, 'hdf5.h'), 'file')))
          fprintf ('%s left out: the HDF5 C library (libhdf5-dev) not found\n', name);
          continue;
        end
        libs = {['-I' hdf5], '-lhdf5_serial'};
      end
      if (octave)
        mex ('-DMEXHOST_OCTAVE', includes{:}, sources{:}, libs{:}, '-o', fullfile (outdir, [name '.mex']));
      else
        mex (includes{:}, sources{:}, libs{:}, '-outdir', outdir, '-output', name);
      end
      copyfile (fullfile (root, name, [name '.m']), outdir);
      built{end+1} = name;
    end
  catch err
    if (octave)
      restore_cxxflags (saved);
    end
    rethrow (err);
  end
  if (octave)
    restore_cxxflags (saved);
  end
  fprintf ('%s built in %s; use them after addpath (''%s'')\n', strjoin (built, ', '), outdir, outdir);
end

function list = read_list (file)
  % The keys of cmake/mexfunctions.txt ("key = values" lines): flags,
  % release, module and include as cells of words; mex, the names of the
  % MEX-functions, with their sources and needs.
  list = struct ('flags', {{}}, 'release', {{}}, 'module', {{}}, 'include', {{}}, ...
                 'mex', {{}}, 'sources', {{}}, 'needs', {{}});
  lines = strsplit (fileread (file), "\n");
  for i = 1:numel (lines)
    t = regexp (lines{i}, '^(?<key>[a-z]+) ((?<name>[a-z0-9_]+) )?= (?<values>.*)$', 'names', 'once');
    if (isempty (t))
      continue;
    end
    [key, name, values] = deal (t.key, t.name, strsplit (strtrim (t.values), ' '));
    switch (key)
      case 'mex'
        list.mex{end+1} = name;
        list.sources{end+1} = values;
        list.needs{end+1} = {};
      case 'needs'
        list.needs{strcmp (list.mex, name)} = values;
      otherwise
        list.(key) = values;
    end
  end
end

function restore_cxxflags (saved)
  if (isempty (saved))
    unsetenv ('CXXFLAGS');
  else
    setenv ('CXXFLAGS', saved);
  end
end
