% Both functions with a user's own rand.m and randn.m on the path that
% misbehave (shadow/): each call ends with a clear message, the user's own
% error or a result, never a crash or a hang, and once the generators are
% the host's again the next call works.
global velquor_shadow
shadow_dir = fullfile (fileparts (mfilename ('fullpath')), 'shadow');
warning ('off', 'Octave:shadowed-function');
addpath (shadow_dir);
cleanup = onCleanup (@() rmpath (shadow_dir));

bad_matrix = 'The host''s randn did not return a real single 3-by-N matrix.';
bad_block = 'The host''s random generator did not return 65536 real single values.';
undefined = typecast (uint32 (hex2dec ('FFC00000')), 'single');

function check_next_calls_work ()
  global velquor_shadow
  velquor_shadow = struct ();
  assert (size (dyewalk (1, 1, 2, 3, 1)), [3 3]);
  c = poisdraw (single ([1 2 100]));
  assert (all (c == round (c)) && all (c >= 0));
end

% randn makes dyewalk's trajectory matrix.
for mode = {'nothing', 'double', 'short', 'transposed', 'complex', 'int'}
  velquor_shadow = struct ('randn', mode{1});
  expect_error (@() dyewalk (1, 1, 2, 4, 1), bad_matrix);
  check_next_calls_work ();
end
velquor_shadow = struct ('randn', 'nothing');
expect_error (@() dyewalk (1, 1, 2, 0.4, 1), bad_matrix);  % no steps, but no result either
velquor_shadow = struct ('randn', 'double');
p = dyewalk (1, 1, 2, 0.4, 1);  % for no steps, whatever randn returns
assert (class (p), 'double');
velquor_shadow = struct ('randn', 'error');
expect_error (@() dyewalk (1, 1, 2, 4, 1), 'the shadowing randn failed');
for mode = {'ones', 'inf', 'nan', 'negative'}
  velquor_shadow = struct ('randn', mode{1});
  p = dyewalk (1, 1, 2, 4, 1);
  assert (class (p), 'single');
  assert (size (p), [3 4]);
end
check_next_calls_work ();

% rand fills the uniform pools: dyewalk's start point, poisdraw's counting;
% randn the normal pool: poisdraw's rates from 36 on.
wrong_blocks = {'nothing', 'double', 'short', 'complex', 'int', 'error'};
for k = 1:numel (wrong_blocks)
  message = bad_block;
  if (strcmp (wrong_blocks{k}, 'error'))
    message = 'the shadowing rand failed';
  end
  clear dyewalk poisdraw;
  velquor_shadow = struct ('rand', wrong_blocks{k});
  expect_error (@() dyewalk (1, 1, 2, 4, 1), message);
  expect_error (@() poisdraw (single ([1 2])), message);
  velquor_shadow = struct ('randn', wrong_blocks{k});
  expect_error (@() poisdraw (single ([100 200])), strrep (message, 'rand ', 'randn '));
  check_next_calls_work ();
end

% Values no real generator gives: the counting method has no count for them
% (and would never end); the walk and the normal approximation go on. The
% pools keep such a block like any other, until it is used up or the
% function is cleared.
for mode = {'ones', 'twos', 'inf', 'nan', 'negative'}
  clear dyewalk poisdraw;
  velquor_shadow = struct ('rand', mode{1});
  assert (size (dyewalk (1, 1, 2, 50, 1)), [3 50]);
  c = poisdraw (single ([1 35.5 1e-30]));
  assert (typecast (c, 'uint32'), typecast (repmat (undefined, 1, 3), 'uint32'));
  velquor_shadow = struct ('randn', mode{1});
  c = poisdraw (single ([100 1e6]));
  assert (class (c), 'single');
  velquor_shadow = struct ();
  assert (isnan (poisdraw (single (1))));
  clear dyewalk poisdraw;
  check_next_calls_work ();
end
clear dyewalk poisdraw;
velquor_shadow = struct ('randn', 'inf');
assert (poisdraw (single (100)), single (Inf));
velquor_shadow = struct ();
disp ('test_shadowed_generators: all passed');
