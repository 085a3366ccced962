function rows = row_fret (engine)
  % The proximity ratios of simulated bursts of one species at E: their
  % mean against E, their variance about E against the shot-noise value
  % E(1-E)<1/n> (fret_shot_noise; errors from the bursts themselves).
  r = fret_shot_noise (20, 4, engine);
  what = sprintf ('1 species at E = %.2f, 10 molecules, D = 30 um^2/s, 20 s, %d bursts', r.E, r.bursts);
  rows = struct ('Observable', {'FRET: mean proximity ratio', 'FRET: variance of the proximity ratio'}, ...
                 'Case', what, 'Simulated', {r.meanE, r.var}, 'Error', {r.seMean, r.seVar}, ...
                 'Theory', {r.E, r.varTheory}, 'Limit', {0.05, 0.1});
end
