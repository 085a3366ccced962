function rows = accuracy_rows (pattern, engines)
  % ACCURACY_ROWS  The rows of the accuracy table: every file row_*.m in this
  % folder is a function without arguments that returns a struct array
  % with the fields
  %   Observable   what is compared, such as 'Mandel''s Q'
  %   Case         the experiment, in a few words
  %   Simulated    the value measured on the simulation
  %   Error        its statistical standard error
  %   Theory       velquor_theory's value (or another independent one)
  % and optionally Limit, the largest Error that still makes the row a
  % check, relative to |Theory| (default 0.05).  A new row is one new
  % file.  PATTERN (default 'row_*.m') picks some of the files.  Each
  % function is called once for each engine, with 'host' or 'native' as
  % its argument (ENGINES, default both), and the engine is named in Case.
  if (nargin < 1)
    pattern = 'row_*.m';
  end
  if (nargin < 2)
    engines = {'host', 'native'};
  end
  here = fileparts (mfilename ('fullpath'));
  files = dir (fullfile (here, pattern));
  rows = struct ('Observable', {}, 'Case', {}, 'Simulated', {}, 'Error', {}, ...
                 'Theory', {}, 'Limit', {}, 'Source', {});
  for f = reshape (sort ({files.name}), 1, [])
    [~, name] = fileparts (f{1});
    for engine = engines
      got = feval (name, engine{1});
      for r = reshape (got, 1, [])
        if (~ isfield (r, 'Limit') || isempty (r.Limit))
          r.Limit = 0.05;
        end
        r.Source = name;
        r.Case = sprintf ('%s; %s engine', r.Case, engine{1});
        rows(end+1) = orderfields (r, rows);
      end
    end
  end
end
