% Demo: one molecule diffusing in a cylinder, 300000 steps.
% Run from Octave with the built MEX-functions on the path.

D  = 1;        % diffusion coefficient, um^2/ms
R  = 0.5;      % cylinder radius, um
H  = 2;        % cylinder length, um
dt = 1e-4;     % time step, ms
T  = 30;       % duration, ms  -> 300000 steps

rand ('state', 1);
randn ('state', 1);
p = dyewalk (D, R, H, T, dt);
n = columns (p);

% A new molecule enters wherever the old one left: such columns lie on the
% surface, exactly in a cap plane or on the side wall.
Rf = double (single (R));
Hf = double (single (H));
x = double (p(1,:)); y = double (p(2,:)); z = double (p(3,:));
onCap = abs (z) == Hf / 2;
onWall = ! onCap & abs (sqrt (x.^2 + y.^2) - Rf) < 1e-6 * Rf;
inside = x.^2 + y.^2 <= (1 + 2^-20) * Rf^2 & abs (z) <= Hf / 2;

printf ('dyewalk: %d steps of %g ms, sigma = %.4g um per axis\n', n, dt, sqrt (2 * D * dt));
printf ('  entries through the side wall: %d\n', nnz (onWall));
printf ('  entries through the caps:      %d (top %d, bottom %d)\n', ...
        nnz (onCap), nnz (z == Hf / 2), nnz (z == -Hf / 2));
printf ('  wall share %.3f (expected H/(H+R) = %.3f)\n', ...
        nnz (onWall) / (nnz (onWall) + nnz (onCap)), H / (H + R));
printf ('  stored positions inside the cylinder: %d of %d (%.6f)\n', nnz (inside), n, nnz (inside) / n);
if (! all (inside))
  error ('demo: a stored position lies outside the cylinder');
end

% Photon counts: the molecule passes through a Gaussian detection spot at
% the centre (waist w0, axial half-size z0); the expected count per step is
% the brightness times the spot's profile, drawn into counts by poisdraw.
w0 = 0.25;            % um
z0 = 0.75;            % um
brightness = 2000;    % photons per ms at the spot's centre
rate = brightness * dt * exp (-2 * (x.^2 + y.^2) / w0^2 - 2 * z.^2 / z0^2);
counts = poisdraw (single (rate));
printf ('poisdraw: %d bins, mean rate %.5f, mean count %.5f, variance %.5f\n', ...
        numel (counts), mean (rate), mean (counts), var (double (counts)));
printf ('  photons in all: %d\n', sum (counts));
