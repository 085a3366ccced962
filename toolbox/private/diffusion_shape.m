function shape = diffusion_shape (prof)
  % g(t, tauD), the correlation of free diffusion through a Gaussian
  % profile relative to its value at t = 0.
  if (strcmp (prof.Kind, 'gaussian3d'))
    kappa2 = (prof.Z0 / prof.W0)^2;
    shape = @(t, tauD) 1 ./ ((1 + t / tauD) .* sqrt (1 + t / (kappa2 * tauD)));
  else
    shape = @(t, tauD) 1 ./ (1 + t / tauD);
  end
end
