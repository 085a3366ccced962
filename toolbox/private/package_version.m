function v = package_version ()
  % The package's version from its DESCRIPTION: packinfo/ beside the
  % functions once installed, ../package/ in the source tree; read once
  % a session (each result of a simulation records it).
  persistent known
  if (~ isempty (known))
    v = known;
    return;
  end
  here = fileparts (fileparts (mfilename ('fullpath')));
  v = 'unknown';
  for f = {fullfile(here, 'packinfo', 'DESCRIPTION'), fullfile(here, '..', 'package', 'DESCRIPTION')}
    fid = fopen (f{1}, 'r');
    if (fid < 0)
      continue;
    end
    text = fread (fid, Inf, '*char')';
    fclose (fid);
    tok = regexp (text, '(?m)^Version:\s*(\S+)', 'tokens', 'once');
    if (~ isempty (tok))
      v = tok{1};
      known = v;
      return;
    end
  end
end
