% help dyewalk and help poisdraw print the help files that lie beside the
% MEX files, while calls still run the MEX files. Every message that a
% function gives appears, quoted, in its help.
1;  % a script with functions, not a function file

function msg = message_of (f)
  try
    f ();
    msg = '';
  catch err
    msg = regexprep (err.message, '^\w+: ', '');
  end
end
function two_outputs (f, varargin)
  [a, b] = f (varargin{:});
end

cases = {
  'dyewalk', {'P = dyewalk (D, R, H, T, dt)', 'P = dyewalk (D, R, H, T, dt, p0)', ...
              'um^2/ms', '3-by-N', 'randn ([3 N]', 'clear dyewalk'}, ...
             {@() dyewalk (1), @() two_outputs (@dyewalk, 1, 1, 1, 1, 1), ...
              @() dyewalk (0, 1, 1, 1, 1), @() dyewalk (1, 1, 1, 1, 1, [0 0 0])}
  'poisdraw', {'N = poisdraw (LAMBDA)', 'below 36', 'truncated toward', ...
               'rand', 'randn', 'clear poisdraw'}, ...
              {@() poisdraw (), @() two_outputs (@poisdraw, single (1)), @() poisdraw (5)}
  'mtcorrelate', {'R = mtcorrelate (X, Y, L, MAXLAG)', '[R, GP] = mtcorrelate (I, J, L, MAXLAG, M, K)', ...
                  'velquor_correlate'}, ...
                 {@() mtcorrelate (1), @() mtcorrelate ({1}, [], 8, 1), @() mtcorrelate (1:9, [], 4, 1), ...
                  @() mtcorrelate (1:9, [], 8, 0), @() mtcorrelate (1:9, [], 8, 1, [], 0.5), ...
                  @() two_outputs (@mtcorrelate, 1:9, [], 8, 1), @() mtcorrelate ([0 1], [], 8, 1, -1), ...
                  @() mtcorrelate ([2 1], [], 8, 1, 5), @() mtcorrelate (1:9, 1:8, 8, 1), ...
                  @() mtcorrelate ([1 -1 2], [], 8, 1)}
};
function run_example (text)
  % The indented lines after "Example:" in a workspace of their own.
  block = regexp (text, 'Example:[^\n]*\n(.*?)\n\s*\n', 'tokens', 'once');
  lines = regexp (block{1}, '\n', 'split');
  code = strjoin (lines(! cellfun (@isempty, regexp (lines, '^\s{4,}\S'))), '\n');
  assert (! isempty (code), 'no example code');
  eval (code);
end

for i = 1:rows (cases)
  [name, phrases, failures] = cases{i, :};
  where = which (name);
  assert (! isempty (regexp (where, ['[/\\]' name '\.mex$'])), '%s resolves to %s', name, where);
  assert (exist (name), 3);
  assert (exist (fullfile (fileparts (where), [name '.m']), 'file') == 2, 'no help file beside %s', where);
  text = evalc (['help ' name]);
  for p = phrases
    assert (! isempty (strfind (text, p{1})), 'help %s lacks "%s"', name, p{1});
  end
  if (strcmp (name, 'poisdraw'))
    run_example (text);          % the example runs as written
  end
  for f = failures
    msg = message_of (f{1});
    assert (! isempty (msg), 'a failing call of %s succeeded', name);
    assert (! isempty (strfind (text, ['"' msg '"'])), 'help %s lacks the message "%s"', name, msg);
  end
end

% The MEX files, not the comment-only .m files, run.
assert (! isempty (strfind (evalc ('dyewalk'), 'Single molecule trajectory')));
assert (size (dyewalk (1, 1, 2, 3, 1)), [3 3]);
assert (poisdraw (single ([0 NaN])), single ([0 NaN]));
disp ('test_help: all passed');
