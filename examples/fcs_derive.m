function s = fcs_derive (s)
  % FCS_DERIVE  Values that follow from the parameters of fcs_setup.
  s.tauD = s.w0^2 / (4 * s.D);        % diffusion time across the waist
  s.kappa = s.z0 / s.w0;              % aspect ratio of the spot
  s.sigma = sqrt (2 * s.D * s.dt);    % step deviation per axis
  maxLag = max (1, round (s.maxLagTauD * s.tauD / s.dt));
  s.lags = unique (round (logspace (0, log10 (maxLag), s.lagCount)));
end
