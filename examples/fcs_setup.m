function s = fcs_setup ()
  % FCS_SETUP  Parameters of the simulated FCS experiment (units um, ms).
  %
  %   S = fcs_setup () returns the molecule, the cylinder it lives in, the
  %   detection spot and the correlator's lags. Change fields of S before
  %   passing it on; fcs_derive fills in the values that follow from them.
  s.D = 0.4;              % diffusion coefficient, um^2/ms (400 um^2/s, a small dye)
  s.R = 1;                % cylinder radius, um: 4 waists
  s.H = 4.5;              % cylinder length, um: caps 3 axial half-sizes from the centre
  s.dt = 0.004;           % time step = count bin, ms
  s.w0 = 0.25;            % spot waist (1/e^2 radius), um
  s.z0 = 0.75;            % spot axial half-size (1/e^2), um
  s.brightness = 300;     % photons per ms from a molecule at the spot's centre
  s.chunk = 250000;       % steps per dyewalk call: 3 MB of trajectory
  s.maxLagTauD = 30;      % longest lag, in diffusion times
  s.lagCount = 40;        % log-spaced lags from one bin up to the longest
  s.showSteps = 25000;    % steps kept for the figure (100 ms)
  s = fcs_derive (s);
end
