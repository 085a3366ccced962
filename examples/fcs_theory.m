function th = fcs_theory (s, molecules)
  % FCS_THEORY  What the simulated experiment should show, from its parameters.
  %
  %   TH = fcs_theory (S, N) for N independent molecules, each in a cylinder
  %   of S's size, whose counts are added. With W(r) = exp(-2(x^2+y^2)/w0^2
  %   - 2z^2/z0^2) the detection profile:
  %
  %   int W dV   = (pi/2)^(3/2) w0^2 z0                          (TH.Vspot)
  %   int W^2 dV = (pi/4)^(3/2) w0^2 z0 = gamma * int W dV,  gamma = 2^(-3/2)
  %   Veff       = (int W)^2 / int W^2 = pi^(3/2) w0^2 z0        (TH.Veff)
  %
  %   A molecule spends equal time in equal volumes, density 1/V. The bins'
  %   rates are lambda = e*dt*W, and given the trajectory the counts of
  %   different bins are independent Poisson draws, so for a lag of one bin
  %   or more <n(t)n(t+tau)> = <lambda(t)lambda(t+tau)>: shot noise adds to
  %   G only at lag 0, which the correlator leaves out. Hence for one molecule
  %
  %   G(0+) = <W^2>/<W>^2 - 1 = (gamma int W dV / V) / (int W dV / V)^2 - 1
  %         = gamma V / int W dV - 1 = V/Veff - 1,
  %
  %   and as long as the molecule has not felt the walls (free propagator)
  %   G(tau) = (V/Veff) g(tau) - 1 with g the shape of fcs_model. For N
  %   molecules G(tau) = (V/(N Veff)) g(tau) - 1/N: the -1/N is the mark
  %   of a fixed number of molecules in a closed volume (an open volume with
  %   a Poisson number of molecules has no such term). So TH.G0 =
  %   V/(N Veff) and TH.offset = -1/N.
  %
  %   V is the walk's effective volume TH.Vwalk = pi R^2 H + beta*sigma*S,
  %   with S the cylinder's surface and beta = -zeta(1/2)/sqrt(2*pi) =
  %   0.5826: dyewalk tests for leaving the cylinder only at the end of each
  %   step, and a walk watched at steps of deviation sigma behaves like one
  %   watched all the time with the walls moved out by beta*sigma (the known
  %   correction for discretely monitored boundaries). The stored positions
  %   stay inside, so the extra volume shows as a thin layer of extra
  %   occupancy at the surface, and the density in the bulk is 1/Vwalk. For
  %   the default parameters the layer adds 8% to the volume.
  %
  %   TH.meanCount is the expected count per bin, N e dt int W dV / Vwalk.
  beta = 0.5825971579390106;
  th.Vcyl = pi * s.R^2 * s.H;
  th.Scyl = 2 * pi * s.R * s.H + 2 * pi * s.R^2;
  th.Vwalk = th.Vcyl + beta * s.sigma * th.Scyl;
  th.Vspot = (pi / 2)^1.5 * s.w0^2 * s.z0;
  th.gamma = 2^-1.5;
  th.Veff = th.Vspot / th.gamma;
  th.G0 = th.Vwalk / (molecules * th.Veff);
  th.offset = -1 / molecules;
  th.meanCount = molecules * s.brightness * s.dt * th.Vspot / th.Vwalk;
  th.tauD = s.tauD;
end
