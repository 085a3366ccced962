function longrun_dyewalk (steps)
  % One dyewalk call of STEPS steps (default 1e8): every stored position lies
  % in the cylinder, with the margin 1 + 2^-20 on the radius squared, and
  % the process grows by about the 12 bytes per step of the output.
  if (nargin < 1)
    steps = 1e8;
  end
  R = 1; H = 2;
  before = vm_kb ('VmRSS');
  tic;
  p = dyewalk (0.005, R, H, steps, 1);  % step deviation 0.1
  seconds = toc;
  after = vm_kb ('VmRSS');
  assert (class (p), 'single');
  assert (size (p), [3 steps]);
  Rf = double (single (R)); Hf = double (single (H));
  limit = (1 + 2^-20) * Rf^2;
  chunk = 1e6;
  onCap = 0;
  for first = 1:chunk:steps
    c = double (p(:, first:min (first + chunk - 1, steps)));
    r2 = c(1,:).^2 + c(2,:).^2;
    bad = find (! (r2 <= limit & abs (c(3,:)) <= Hf / 2), 1);
    if (! isempty (bad))
      error ('column %d lies outside the cylinder: %.9g %.9g %.9g', first + bad - 1, c(:, bad));
    end
    onCap += sum (abs (c(3,:)) == Hf / 2);
  end
  output_mb = 12 * steps / 2^20;
  grown_mb = (after - before) / 1024;
  printf ('dyewalk: %d steps in %.1f s, all inside (%d on a cap); output %.0f MB, the process grew by %.0f MB, peak %.0f MB\n', ...
          steps, seconds, onCap, output_mb, grown_mb, vm_kb ('VmHWM') / 1024);
  assert (onCap > 0);
  assert (abs (grown_mb - output_mb) < 0.05 * output_mb + 64);
end
