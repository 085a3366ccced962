function [G0, tauD] = fcs_fit (tau, G, kappa, offset)
  % FCS_FIT  Least-squares fit of the 3D diffusion model to a correlation.
  %
  %   [G0, TAUD] = fcs_fit (TAU, G, KAPPA, OFFSET) finds the G0 and TAUD for
  %   which fcs_model (TAU, G0, TAUD, KAPPA) + OFFSET comes closest to G in
  %   the sum of squares, with KAPPA and OFFSET known.
  %
  %   For a given TAUD the best G0 is a linear least-squares solution, so
  %   only TAUD is searched: over a coarse grid of log(TAUD) first, then with
  %   fminbnd around the best grid point (no toolbox or package needed).
  t = tau(:)';
  y = G(:)' - offset;
  shape = @(u) fcs_model (t, 1, exp (u), kappa);
  amplitude = @(g) (g * y') / (g * g');
  cost = @(u) sum ((y - amplitude (shape (u)) * shape (u)).^2);
  grid = (log (t(1)) - 3):0.25:(log (t(end)) + 3);
  [~, i] = min (arrayfun (cost, grid));
  i = min (max (i, 2), numel (grid) - 1);
  u = fminbnd (cost, grid(i - 1), grid(i + 1), optimset ('TolX', 1e-10));
  tauD = exp (u);
  G0 = amplitude (shape (u));
end
