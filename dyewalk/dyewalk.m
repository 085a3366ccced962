%DYEWALK  Brownian trajectory of one molecule in a cylinder.
%
%   dyewalk
%   P = dyewalk (D, R, H, T, dt)
%   P = dyewalk (D, R, H, T, dt, p0)
%
%   Simulates one molecule that diffuses freely inside the closed cylinder
%   x^2 + y^2 <= R^2, -H/2 <= z <= H/2 (axis along z, centre at the
%   origin). When the molecule leaves the cylinder, a new one enters at a
%   point drawn uniformly over the cylinder's surface (side wall and caps,
%   by area), so P always describes one molecule inside the volume.
%   Called with no arguments, dyewalk prints a banner and returns nothing.
%
%   Arguments. Units are yours and need only be consistent; with lengths in
%   micrometres and times in milliseconds, for example:
%     D    diffusion coefficient, length^2 per time (um^2/ms)
%     R    radius of the cylinder, length (um)
%     H    length of the cylinder along z, length (um)
%     T    duration of the walk, time (ms)
%     dt   time step, time (ms); the walk has N = round(T/dt) steps, halves
%          rounded up
%     p0   optional start point: class single, three real elements x, y, z
%          (any shape), inside the cylinder; a point on the side wall whose
%          coordinates were rounded to single is accepted. Without p0 the
%          start point is drawn uniformly in the cylinder's volume.
%   D, R, H, T and dt are positive real scalars of class double or single
%   (Inf is accepted). R and H are used rounded to single precision.
%
%   Output:
%     P    3-by-N real single matrix, one column per step: column k is the
%          position (x, y, z) after step k; the start point is not included.
%          Each step moves every coordinate by a normal deviate of standard
%          deviation sqrt(2*D*dt). Where the molecule left during a step, the
%          column holds the point on the surface where the new one entered.
%          N = 0 (T < dt/2, or dt = Inf) and step counts of 2^31 or more
%          give a 3-by-0 matrix.
%
%   Messages:
%     "Invalid number of inputs."       not 0, 5 or 6 arguments
%     "Invalid number of outputs."      more than one output requested
%     "Positive real scalar expected."  D, R, H, T or dt is not a positive
%                                       real scalar of class double or single
%                                       (zero, negative, NaN, complex,
%                                       integer, logical, text, empty, ...)
%     "Invalid start point."            p0 not single, not three elements,
%                                       complex, NaN, or outside the cylinder
%     "The host's randn did not return a real single 3-by-N matrix."
%                                       a randn of your own shadows the
%                                       host's and answered something else
%
%   Random numbers. Everything comes from the host's own generators, so
%   their state decides every result:
%   - the 3*N normal steps come from one call of randn ([3 N], 'single') at
%     the start of each dyewalk call: randn's state then fixes the steps;
%   - the random start point and every re-entry take uniform samples from a
%     pool that dyewalk fills by calling rand (65536 singles at a time) and
%     keeps between calls.
%   Seeding alone therefore repeats the steps but not the uniform samples
%   left over in the pool. "clear dyewalk" releases the pool: after
%     clear dyewalk; rand ('state', s); randn ('state', s);
%   the calls that follow repeat exactly. The pool belongs to dyewalk alone;
%   poisdraw keeps its own.
%
%   Example: 25000 steps of 4 us of a dye (D = 0.4 um^2/ms) in a cylinder of
%   radius 1 um and length 4.5 um, seen from the side:
%     clear dyewalk; rand ('state', 1); randn ('state', 1);
%     P = dyewalk (0.4, 1, 4.5, 100, 0.004);
%     plot (P(1,:), P(3,:), '.')
%
%   See also poisdraw.

% This file holds only the help text; the function is the MEX file of the
% same name beside it, which the host calls in its place.
