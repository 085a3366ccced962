function ok = inside_cylinder (p, R, H)
  % True when every column lies in the closed cylinder, with the margin
  % 1 + 2^-20 on x^2 + y^2 that single rounding of wall points needs.
  p = double (p);
  R = double (single (R));
  H = double (single (H));
  ok = all (p(1,:).^2 + p(2,:).^2 <= (1 + 2^-20) * R^2) && all (abs (p(3,:)) <= H / 2);
end
