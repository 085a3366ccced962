% The FCS example against physics, at a size that runs in seconds: the
% diffusion coefficient fitted to the correlation of the photon counts, G0
% and the mean count per bin, against what the simulated molecule and spot
% should give (fcs_theory derives the expected values).
%
% Bounds: over 42 seeds at this size the fitted D scattered with a standard
% deviation of 1.4%, G0 by 1.2% and the mean count by 1.1% (the molecule's
% visits to the spot are the noise), so 5% lies 3.5 deviations or more out;
% a wrong step size, a missing -1/N term (9% in D), a G0 without the walk's
% wall layer (8%), a wrong gamma or effective volume (factors of 2 or more)
% fall outside.
png = [tempname() '.png'];
unwind_protect
  r = fcs_example (2e7, png);
  assert (abs (r.Dfit / r.D - 1) < 0.05, 'fitted D %.4f, simulated %.4f', r.Dfit, r.D);
  assert (abs (r.G0 / r.G0theory - 1) < 0.05, 'fitted G0 %.3f, expected %.3f', r.G0, r.G0theory);
  assert (abs (r.meanCount / r.meanCountTheory - 1) < 0.05, 'mean count %.5f, expected %.5f', ...
          r.meanCount, r.meanCountTheory);
  assert_png (png);
unwind_protect_cleanup
  if (exist (png, 'file'))
    delete (png);
  end
end_unwind_protect
disp ('test_fcs: all passed');
