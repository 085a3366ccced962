function atomic_write (file, write, check, caller)
  % Writes FILE whole or not at all.  WRITE (a function of a file name)
  % writes a temporary file in FILE's folder; CHECK (a function of a file
  % name, or []) reads it back and raises an error unless it holds what was
  % meant; only then is the temporary renamed over FILE, one step of the
  % file system.  A failure or a kill at any moment leaves FILE as it was,
  % or whole and new.  Any failure is raised as velquor:<caller>:file; the
  % temporary file is removed however the call ends (an interrupt too); a
  % kill can leave it behind, named .NAME.XXXXXX.tmp beside FILE.
  id = sprintf ('velquor:%s:file', caller);
  file = checked_name (file, id, caller);
  [folder, base, ext] = fileparts (file);
  if (isempty (folder))
    folder = '.';                 % also keeps a name such as '-append' from reading as an option
  end
  if (~ isfolder (folder))
    error (id, '%s: no folder ''%s'' for ''%s''', caller, folder, file);
  end
  tmp = [tempname(folder, ['.' base ext '.']) '.tmp'];
  tidy = onCleanup (@() remove_if_there (tmp));       % gone once renamed
  try
    write (tmp);
    if (~ isfile (tmp))
      error ('%s was not written', tmp);
    end
    if (~ isempty (check))
      check (tmp);
    end
    [status, msg] = move (tmp, file);
    if (~ status)
      error ('%s', msg);
    end
  catch err
    error (id, '%s: cannot write ''%s'': %s', caller, file, err.message);
  end
end

function remove_if_there (name)
  if (isfile (name))
    delete (name);
  end
end

function file = checked_name (file, id, caller)
  % The name the caller gave, as it is: a name the file system would read
  % otherwise (a NUL ends it) or one that names a folder is refused.
  if (~ (ischar (file) && isrow (file)))
    error (id, '%s: FILE must be a file name (a row of characters)', caller);
  end
  if (any (file == char (0)))
    error (id, '%s: a file name cannot hold a NUL character', caller);
  end
  if (any (file(end) == '/\') || isfolder (file))
    error (id, '%s: ''%s'' names a folder, not a file', caller, file);
  end
end

function [ok, msg] = move (from, to)
  % rename(2): atomic, and over an existing file.
  if (exist ('OCTAVE_VERSION', 'builtin'))
    [err, msg] = rename (from, to);
    ok = (err == 0);
  else
    [ok, msg] = movefile (from, to, 'f');
  end
end

