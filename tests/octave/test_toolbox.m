% Runs the %!test and %!error blocks of every function of the toolbox
% (toolbox/ on the path, the MEX files built), and the example of each
% public function's help; fails if any fails.
1;  % a script with functions, not a function file

function run_example (code)
  % In a workspace of its own, so that the example's variables stay there.
  evalc (code);
end

folder = fileparts (which ('velquor_simulate'));
assert (! isempty (folder), 'the toolbox is not on the path');
files = [dir(fullfile (folder, '*.m')); dir(fullfile (folder, 'private', '*.m'))];
failed = {};
for i = 1:numel (files)
  file = fullfile (files(i).folder, files(i).name);
  [passed, total] = test (file, 'quiet', stdout);
  printf ('%-32s %d of %d\n', files(i).name, passed, total);
  if (passed < total)
    failed{end+1} = files(i).name;
  end
end
% The example in each public function's help runs.
for i = 1:numel (files)
  [~, name] = fileparts (files(i).name);
  if (! strcmp (files(i).folder, folder))
    continue;
  end
  text = get_help_text (name);
  code = regexp (text, '@example(.*?)@end example', 'tokens', 'once');
  if (isempty (code))
    failed{end+1} = [name ' (no example)'];
    continue;
  end
  try
    run_example (regexprep (code{1}, '@([{}@])', '$1'));
  catch err
    failed{end+1} = sprintf ('%s (example: %s)', name, err.message);
  end
end
assert (isempty (failed), 'failing tests in %s', strjoin (failed, ', '));
disp ("test_toolbox: all passed");
