% Runs the %!test and %!error blocks of every function of the toolbox
% (toolbox/ on the path, the MEX files built), and fails if any fails.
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
assert (isempty (failed), 'failing tests in %s', strjoin (failed, ', '));
disp ('test_toolbox: all passed');
