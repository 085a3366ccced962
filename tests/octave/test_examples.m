% The examples, shortened, against what they simulate, each writing its
% figure as a PNG without a display.
%
% FCS, 5 s: over 12 seeds the fitted D scattered by 4.3 % at this length
% and N by 1.9 %, so 15 % and 10 % lie 3.5 deviations or more out; a fit
% over the lags where the molecules feel the cylinder's walls (+20 % in D
% here) or a wrong step or profile falls outside.
% smFRET, 10 s (E = 0.2 and 0.65): the peaks' medians lie within 0.015 of
% the efficiencies (background and bursts of two molecules at once pull
% them inwards); a swap of the channels (E to 1-E) or a ratio of acceptor
% to donor alone misses by 0.13 or more.
% Two-state smFRET, 10 s (E = 0.25 and 0.75 switching at 2000 /s in all):
% the bursts' peaks lie between the states' E (switches within bursts
% pull them inwards), the kinetic fit's rate within 3 of its standard
% errors of 2000 /s (1899 +- 277), and the cross-correlation's amplitude
% is negative.
png = [tempname() '.png'];
unwind_protect
  r = velquor_example_fcs (5, png);
  assert (abs (r.fit.D / 400 - 1) < 0.15, 'fitted D %.1f, simulated 400', r.fit.D);
  th = velquor_theory (r.S.Experiment);
  assert (abs (r.fit.N / th.N - 1) < 0.10, 'fitted N %.4f, theory %.4f', r.fit.N, th.N);
  assert_png (png);
  delete (png);

  r = velquor_example_smfret (10, png);
  assert (numel (r.ratio) > 300, 'only %d bursts', numel (r.ratio));
  assert (numel (r.ratio), numel (r.B.Start));
  assert (abs (r.peaks - r.E) < 0.03, 'peaks at %.3f and %.3f, expected %.2f and %.2f', r.peaks, r.E);
  assert_png (png);
  delete (png);

  r = velquor_example_states (10, png);
  assert (numel (r.ratio) > 100, 'only %d bursts', numel (r.ratio));
  assert (r.E(1) < r.peaks(1) && r.peaks(1) < mean (r.E) && mean (r.E) < r.peaks(2) && r.peaks(2) < r.E(2), ...
          'peaks at %.3f and %.3f', r.peaks);
  assert (abs (r.fit.Rate - 2000) < 3 * r.fit.Ratese, 'rate %.0f +- %.0f /s', r.fit.Rate, r.fit.Ratese);
  assert (r.fit.Amplitude(3) < 0);
  assert_png (png);
  delete (png);

  % Two processes give the photons of one (the example compares them).
  r = velquor_example_workers (2, png);
  assert (r.same, 'two processes gave other photons than one');
  assert (numel (r.B.Start) > 100, 'only %d bursts', numel (r.B.Start));
  assert_png (png);

  % PIE, 10 s (E = 0.4): the doubly labelled bursts' medians of E and S
  % within 0.03 of 0.4 and 0.5 (corrected with the alpha, delta and gamma
  % that the lasers and detectors give; the raw ratio lies near 0.44);
  % their donor's fitted lifetime within 6 % of tau_D (1 - E) (bursts
  % that a donor-only molecule shares lengthen it by some 3 %); the file
  % read back as smFRET-nsALEX with the photons.
  h5 = [tempname() '.hdf5'];
  r = velquor_example_pie (10, png, h5);
  assert (sum (r.B.Double) > 150 && sum (r.B.DonorOnly) > 20 && sum (r.B.AcceptorOnly) > 20);
  assert (abs (median (r.B.E(r.B.Double)) - r.E) < 0.03 && abs (median (r.B.S(r.B.Double)) - 0.5) < 0.03);
  assert (median (r.B.S(r.B.DonorOnly)) > 0.9 && median (r.B.S(r.B.AcceptorOnly)) < 0.1);
  assert (abs (r.fit.Tau / (r.TauD * (1 - r.E)) - 1) < 0.06, 'fitted tau_DA %.3g', r.fit.Tau);
  R = velquor_read_photon_hdf5 (h5);
  delete (h5);
  assert (R.MeasurementType, 'smFRET-nsALEX');
  assert (cellfun (@numel, R.Nanotimes), cellfun (@numel, r.S.Timestamps));
  assert_png (png);
  [folder, base] = fileparts (png);
  assert_png (fullfile (folder, [base '_lifetime.png']));
  delete (fullfile (folder, [base '_lifetime.png']));
  delete (png);
unwind_protect_cleanup
  if (exist (png, 'file'))
    delete (png);
  end
end_unwind_protect
disp ('test_examples: all passed');
