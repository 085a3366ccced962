% Simulated bursts of one species at E: the mean proximity ratio is E and
% its variance the shot-noise value E(1-E)<1/n>, each within 4 of its
% statistical errors (errors from the data themselves: the binomial error
% of the mean, the spread of the squared deviations for the variance).
% The law E(1-E)/<n>, which forgets that bursts differ in size, lies
% further out than that.  On both engines.
for engine = {'host', 'native'}
  r = fret_shot_noise (20, 4, engine{1});
  printf ('%s: %d bursts: mean E %.4f +- %.4f (E = %.2f); variance %.5f +- %.5f, theory %.5f\n', ...
          engine{1}, r.bursts, r.meanE, r.seMean, r.E, r.var, r.seVar, r.varTheory);
  assert (r.bursts > 1000, 'only %d bursts', r.bursts);
  assert (abs (r.meanE - r.E) < 4 * r.seMean, 'mean E %.4f, expected %.4f +- %.4f', r.meanE, r.E, r.seMean);
  assert (abs (r.var - r.varTheory) < 4 * r.seVar, 'variance %.5f, expected %.5f +- %.5f', ...
          r.var, r.varTheory, r.seVar);
  assert (abs (r.var - r.varWrong) > 4 * r.seVar, 'the wrong law %.5f fits too', r.varWrong);
end
disp ('test_fret_shot_noise: all passed');
