%POISDRAW  Random counts from approximately Poisson distributions.
%
%   N = poisdraw (LAMBDA)
%
%   Argument:
%     LAMBDA  real single array of rates: the expected count of each element
%             (a number of events, so no unit; for photon counts, the
%             brightness times the bin's length). Any size and number of
%             dimensions, empty included.
%   Output:
%     N       single array of LAMBDA's size: N(i) is a random count for the
%             rate LAMBDA(i).
%
%   Rates below 36 are drawn exactly from the Poisson distribution (by
%   counting: summing logarithms of uniform samples). Rates of 36 and above
%   use the normal approximation LAMBDA + sqrt(LAMBDA)*Z, truncated toward
%   zero, whose mean is about LAMBDA - 0.5 and variance about LAMBDA. NaN,
%   +0 and -0 come back unchanged and negative rates give NaN; none of them
%   draws a random sample. An infinite rate gives Inf or NaN.
%
%   Messages:
%     "Invalid number of inputs."       not exactly one argument
%     "Too many output arguments."      more than one output requested
%     "Lambda must be real single(s)."  LAMBDA is not of class single, or is
%                                       complex (convert with single (...))
%
%   Random numbers. Everything comes from the host's own generators, so
%   their state decides every result. Rates below 36 take uniform samples
%   from a pool that poisdraw fills by calling rand, rates of 36 and above
%   normal samples from a pool filled by randn; each pool is fetched 65536
%   singles at a time and kept between calls, so a call goes on where the
%   previous one stopped. The elements draw from the last to the first
%   (column-major order), so the same rates in another order get other
%   counts. Seeding alone does not repeat a call, since the pools still
%   hold earlier samples; "clear poisdraw" releases them: after
%     clear poisdraw; rand ('state', s); randn ('state', s);
%   the calls that follow repeat exactly. The pools belong to poisdraw
%   alone; dyewalk keeps its own.
%
%   Example: photon counts in 10-us bins of a molecule of brightness 3e5
%   counts/s at 1000 random points of a Gaussian spot of waist 0.25 um,
%     brightness = 3e5;  dt = 1e-5;  w0 = 0.25;
%     r2 = 0.1 * rand (1000, 1);            % squared distance from the axis, um^2
%     rate = brightness * dt * exp (-2 * r2 / w0^2);
%     counts = poisdraw (single (rate));
%
%   See also dyewalk.

% This file holds only the help text; the function is the MEX file of the
% same name beside it, which the host calls in its place.
