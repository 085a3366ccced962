function [p, covp, chi2, f, cvg] = lsq_fit (x, y, p0, model, w, dp, weighted, me)
  % Weighted least squares of model(x, p) to y by leasqr (the optim
  % package), from p0; parameters with dp = 0 stay fixed.  covp is the
  % covariance of all parameters (zero rows for the fixed ones), chi2 the
  % reduced chi-square.  leasqr scales the covariance by chi2.  With
  % standard errors as weights, take the unscaled one while chi2 < 1, as
  % the weights then carry the errors; with equal weights only the
  % residuals know the errors, so keep the scaled one (unscaled, it would
  % take every y to have an error of 1).
  load_optim ();
  opts = struct ('fract_prec', 1e-9 * ones (numel (p0), 1));
  % leasqr declares a global 'verbose'; it goes again unless it was there.
  had = any (strcmp ('verbose', who ('global')));
  try
    [f, p, cvg, ~, ~, c] = leasqr (x, y, p0, model, 1e-12, 200, w, dp, 'dfdp', opts);
  catch err
    if (~ had)
      clear -global verbose
    end
    error ('velquor:velquor_fit_fcs:G', '%s: the fit failed on these values (%s)', me, err.message);
  end
  if (~ had)
    clear -global verbose
  end
  if (~ cvg)
    warning ('velquor:velquor_fit_fcs:convergence', '%s: the fit did not converge', me);
  end
  free = dp ~= 0;
  chi2 = sum ((w .* (y - f)).^2) / (numel (y) - nnz (free));
  scale = 1;
  if (weighted)
    scale = min (chi2, 1);
  end
  if (scale == 0)
    scale = 1;   % an exact curve: no error either way
  end
  covp = zeros (numel (p0));
  covp(free, free) = c / scale;
end

function load_optim ()
  % leasqr comes with the optim package.  It is loaded without the packages
  % it depends on: leasqr does not need them here, and statistics would
  % shadow Octave's own mean, median, std and var for the rest of the
  % session.
  if (isempty (which ('leasqr')))
    pkg load -nodeps optim
  end
end
