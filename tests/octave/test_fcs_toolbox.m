% The toolbox's FCS example runs as the README shows and writes its figure
% as a PNG without a display; its numbers are the simulation's (the
% agreement with theory is the accuracy test's).
png = [tempname() '.png'];
unwind_protect
  r = fcs_toolbox (2, png);
  assert (all (isfinite ([r.fit.D, r.fit.Dse, r.fit.G0, r.fit.G0se])));
  assert (r.fit.D > 0 && r.fit.G0 > 0);
  assert (numel (r.tau) == numel (r.G) && all (diff (r.tau) > 0));
  fid = fopen (png, 'r');
  assert (fid >= 0, 'no figure written');
  magic = fread (fid, 8, 'uint8')';
  fclose (fid);
  assert (magic, [137 80 78 71 13 10 26 10]);
unwind_protect_cleanup
  if (exist (png, 'file'))
    delete (png);
  end
end_unwind_protect
disp ('test_fcs_toolbox: all passed');
