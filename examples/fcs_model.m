function G = fcs_model (tau, G0, tauD, kappa)
  % FCS_MODEL  Autocorrelation of free 3D diffusion through a Gaussian spot.
  %
  %   G = fcs_model (TAU, G0, TAUD, KAPPA) is
  %
  %     G0 ./ ((1 + TAU/TAUD) .* sqrt (1 + TAU/(KAPPA^2*TAUD)))
  %
  %   for the detection profile exp(-2(x^2+y^2)/w0^2 - 2z^2/z0^2): TAUD =
  %   w0^2/(4D) is the diffusion time across the waist, KAPPA = z0/w0.
  G = G0 ./ ((1 + tau / tauD) .* sqrt (1 + tau / (kappa^2 * tauD)));
end
