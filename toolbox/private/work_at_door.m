function steps = work_at_door (ex, lit, stamps, large, caller)
  % The work a simulation of the molecules LIT of EX will do, estimated
  % before any is done: the molecule-steps walked, the photons expected
  % (each molecule's brightness times the mean of a Gaussian profile over
  % the cylinder, the peak 1 for a custom one; the background), and the
  % memory: the counts (with the copies that summing them makes), the
  % timestamps when STAMPS is true, and a piece's photons.  Past a limit,
  % unless LARGE is true, the call ends with velquor:<caller>:work saying
  % how much it would take.  STEPS: the molecule-steps estimated.
  sp = ex.Species;
  % An open volume's species have no count: they hold c V molecules on
  % average (1 nM = 0.602214076 um^-3).
  n = [sp.Count];
  open = isnan (n);
  n(open) = 0;
  B = repelem ([sp.Brightness], n);
  held = 0;
  if (any (open))
    held = [sp(open).Concentration] * 0.602214076 * pi * ex.Radius^2 * ex.Length;
  end
  steps = (numel (lit) + sum (held)) * ex.Steps;
  rate = (sum (B(lit)) + sum ([sp(open).Brightness] .* held)) * mean_profile (ex) + sum (ex.Background);
  photons = rate * ex.Duration;
  piece = max (ex.BinSteps, 2^17);
  peak = (max ([B(lit), 0]) + sum (ex.Background)) * ex.Step * piece;
  bytes = 3 * 8 * ex.Steps / ex.BinSteps * ex.Channels + 24 * peak + 24 * photons * stamps;
  limits = [1e11, 1e10, 2^32];
  over = [steps, photons, bytes] > limits;
  if (any (over) && ~ large)
    error (sprintf ('velquor:%s:work', caller), ...
           ['%s: this run would walk %.3g molecule-steps, draw about %.3g photons and need ' ...
            'about %.3g GB of memory, past the limits of %.0e steps, %.0e photons and %.0f GB ' ...
            '(a bad rate, step or duration?); pass ''Large'', true to run it anyway'], ...
           caller, steps, photons, bytes / 1e9, limits(1), limits(2), limits(3) / 1e9);
  end
end

function w = mean_profile (ex)
  % The mean of W over the cylinder for the Gaussians (the walk's surface
  % layer aside), 1 for a custom profile.
  prof = ex.Profile;
  R = ex.Radius;
  H = ex.Length;
  switch (prof.Kind)
    case {'gaussian3d', 'gaussian2d'}
      w0 = prof.W0;
      disc = pi * w0^2 / 2 * (1 - exp (-2 * R^2 / w0^2));
      axial = H;
      if (~ isinf (prof.Z0))
        axial = prof.Z0 * sqrt (pi / 2) * erf (H / (sqrt (2) * prof.Z0));
      end
      w = min (1, disc * axial / (pi * R^2 * H));
    otherwise
      w = 1;
  end
end
