function grid = profile_grid (ex, points)
  % The experiment's profile for the native engine: [] for the Gaussians
  % (computed in closed form), for a custom profile its values at POINTS
  % (1 or 3 numbers: per axis) evenly spaced points along each axis of
  % [-R, R] x [-R, R] x [-H/2, H/2], the function called once, here.  The
  % engine interpolates trilinearly: the error at a point is at most
  % (hx^2 max|Wxx| + hy^2 max|Wyy| + hz^2 max|Wzz|)/8 over the cell, h
  % the spacings.
  grid = [];
  if (~ strcmp (ex.Profile.Kind, 'custom'))
    return;
  end
  points = points(:)' .* [1 1 1];
  [X, Y, Z] = ndgrid (linspace (-ex.Radius, ex.Radius, points(1)), ...
                      linspace (-ex.Radius, ex.Radius, points(2)), ...
                      linspace (-ex.Length / 2, ex.Length / 2, points(3)));
  w = ex.Profile.Eval (X, Y, Z);
  if (~ (isnumeric (w) || islogical (w)) || ~ isreal (w) || numel (w) ~= numel (X) ...
      || ~ all (w(:) >= 0 & w(:) <= 1))
    error ('velquor:velquor_molecules:Profile', ...
           'velquor_molecules: the profile must give one value in [0, 1] for each position');
  end
  grid = reshape (double (w), size (X));
end
