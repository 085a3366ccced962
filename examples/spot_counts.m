function counts = spot_counts (s, P)
  % SPOT_COUNTS  Photon counts per time bin from a piece of trajectory.
  %
  %   COUNTS = spot_counts (S, P) gives one count per column of P (one bin
  %   of S.dt per step). The expected count of a bin is the brightness times
  %   the bin's length times the detection profile at the molecule's
  %   position, exp(-2(x^2+y^2)/w0^2 - 2z^2/z0^2); poisdraw turns these
  %   rates into Poisson counts (class single).
  x = double (P(1,:));
  y = double (P(2,:));
  z = double (P(3,:));
  rate = s.brightness * s.dt * exp (-2 * (x.^2 + y.^2) / s.w0^2 - 2 * z.^2 / s.z0^2);
  counts = poisdraw (single (rate));
end
