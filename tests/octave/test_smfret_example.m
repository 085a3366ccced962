% The smFRET example at a third of its size: the histogram's two peaks lie
% at the two species' efficiencies, and the figure is a PNG. At this size
% the peaks' medians lie within 0.01 of the efficiencies (their shot
% noise, and bursts of two molecules at once that pull them inwards);
% 0.03 is further, and a swap of the channels (E to 1-E) or a ratio of
% acceptor to donor alone misses by 0.15 or more.
png = [tempname() '.png'];
unwind_protect
  r = smfret_example (20, png);
  assert (r.bursts > 400, 'only %d bursts', r.bursts);
  assert (abs (r.peaks - r.E) < 0.03, 'peaks at %.3f and %.3f, expected %.2f and %.2f', r.peaks, r.E);
  assert (sum (r.h), r.bursts);
  assert_png (png);
unwind_protect_cleanup
  if (exist (png, 'file'))
    delete (png);
  end
end_unwind_protect
disp ('test_smfret_example: all passed');
