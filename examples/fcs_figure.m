function fcs_figure (s, th, r, G0, tauD, png)
  % FCS_FIGURE  Walk, count trace and correlation of one FCS run, as a PNG.
  %
  %   Uses Octave's own plotting without a display: with octave-cli the
  %   gnuplot toolkit is the one available, and an invisible figure prints
  %   straight to the file.
  warning ('off', 'Octave:gnuplot-graphics');
  f = figure ('visible', 'off', 'position', [0 0 1350 420]);
  % The walk around the brightest burst of the stretch kept: a passage
  % through the spot, with the cylinder's outline and the spot's 1/e^2 contour.
  subplot (1, 3, 1);
  [~, peak] = max (conv (double (r.counts), ones (1, 25), 'same'));
  half = round (1 / s.dt);   % 1 ms either side
  near = max (1, peak - half):min (columns (r.path), peak + half);
  x = double (r.path(1, near));
  z = double (r.path(3, near));
  % A molecule that leaves is replaced by one entering elsewhere on the
  % surface: break the line there instead of drawing the jump.
  stride = hypot (diff (x), diff (z));
  jump = [false, stride > 6 * s.sigma];
  x(jump) = NaN;
  z(jump) = NaN;
  plot (x, z, 'color', [0.3 0.45 0.7]);
  hold on;
  a = linspace (0, 2 * pi, 200);
  plot (s.w0 * cos (a), s.z0 * sin (a), 'r', 'linewidth', 2);
  plot ([-1 1 1 -1 -1] * s.R, [-1 -1 1 1 -1] * s.H / 2, 'k');
  hold off;
  axis equal;
  axis ([-1.2 1.2 -0.55 0.55] .* [s.R s.R s.H s.H]);
  xlabel ('x (um)');
  ylabel ('z (um)');
  title (sprintf ('walk around the brightest burst, %.0f ms', numel (near) * s.dt));

  subplot (1, 3, 2);
  per = 25;   % show counts per 0.1 ms: 25 bins of 4 us
  m = per * floor (numel (r.counts) / per);
  binned = sum (reshape (double (r.counts(1:m)), per, []), 1);
  plot ((0:numel (binned) - 1) * per * s.dt, binned, 'color', [0.1 0.5 0.2]);
  xlabel ('time (ms)');
  ylabel (sprintf ('photons per %g ms', per * s.dt));
  title (sprintf ('count trace, first %.0f ms', numel (r.counts) * s.dt));

  subplot (1, 3, 3);
  tt = logspace (log10 (r.tau(1)), log10 (r.tau(end)), 200);
  semilogx (r.tau, r.G, 'o', 'color', [0.2 0.2 0.7]);
  hold on;
  semilogx (tt, fcs_model (tt, G0, tauD, s.kappa) + th.offset, 'r', 'linewidth', 2);
  semilogx (tt, fcs_model (tt, th.G0, s.tauD, s.kappa) + th.offset, 'k--');
  hold off;
  xlabel ('lag (ms)');
  ylabel ('G(\tau)');
  legend ('counts', sprintf ('fit: D = %.3f um^2/ms, G_0 = %.1f', s.w0^2 / (4 * tauD), G0), ...
          sprintf ('theory: D = %.3f, G_0 = %.1f', s.D, th.G0), 'location', 'southwest');
  xlim ([r.tau(1) / 2, r.tau(end) * 2]);
  title ('autocorrelation');

  print (f, png, '-dpng', '-r100');
  close (f);
end
