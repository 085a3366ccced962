function outdir = build_mex (outdir)
  % BUILD_MEX  Build dyewalk and poisdraw with the host's own mex command.
  %
  %   build_mex           builds into build/mex beside this file
  %   build_mex (OUTDIR)  builds into OUTDIR (created when missing)
  %   OUTDIR = build_mex (...)
  %
  %   Compiles both MEX-functions from the sources beside this file and
  %   copies their help files (dyewalk.m, poisdraw.m) next to them; then
  %   addpath (OUTDIR) makes "dyewalk", "poisdraw", "help dyewalk" and
  %   "help poisdraw" work.
  %
  %   GNU Octave: mex is mkoctfile --mex; the sources are compiled for
  %   Octave's mex.h (define MEXHOST_OCTAVE) and with floating-point
  %   contraction off, as the CMake build does.
  %   MATLAB: plain mex with the include folders and nothing else (untested).
  root = fileparts (mfilename ('fullpath'));
  if (nargin < 1 || isempty (outdir))
    outdir = fullfile (root, 'build', 'mex');
  end
  if (~exist (outdir, 'dir'))
    mkdir (outdir);
  end
  src = @(folder, file) fullfile (root, folder, file);
  includes = {['-I' fullfile(root, 'mexhost')], ['-I' fullfile(root, 'sampling')], ...
              ['-I' fullfile(root, 'dyewalk')]};
  dyewalk_sources = {src('dyewalk', 'gateway.cpp'), src('dyewalk', 'stepper.cpp'), ...
                     src('sampling', 'pools.cpp')};
  poisdraw_sources = {src('poisdraw', 'gateway.cpp'), src('sampling', 'pools.cpp')};

  if (exist ('OCTAVE_VERSION', 'builtin'))
    % mkoctfile takes extra compiler flags from the environment.
    saved = getenv ('CXXFLAGS');
    setenv ('CXXFLAGS', [strtrim(mkoctfile('-p', 'CXXFLAGS')) ' -ffp-contract=off -fno-math-errno']);
    try
      mex ('-DMEXHOST_OCTAVE', includes{:}, dyewalk_sources{:}, '-o', fullfile (outdir, 'dyewalk.mex'));
      mex ('-DMEXHOST_OCTAVE', includes{:}, poisdraw_sources{:}, '-o', fullfile (outdir, 'poisdraw.mex'));
    catch err
      restore_cxxflags (saved);
      rethrow (err);
    end
    restore_cxxflags (saved);
  else
    mex (includes{:}, dyewalk_sources{:}, '-outdir', outdir, '-output', 'dyewalk');
    mex (includes{:}, poisdraw_sources{:}, '-outdir', outdir, '-output', 'poisdraw');
  end
  copyfile (src ('dyewalk', 'dyewalk.m'), outdir);
  copyfile (src ('poisdraw', 'poisdraw.m'), outdir);
  fprintf ('dyewalk and poisdraw built in %s; use them after addpath (''%s'')\n', outdir, outdir);
end

function restore_cxxflags (saved)
  if (isempty (saved))
    unsetenv ('CXXFLAGS');
  else
    setenv ('CXXFLAGS', saved);
  end
end
