% -*- texinfo -*-
% @deftypefn  {} {@var{h} =} velquor_plot_correlation (@var{tau}, @var{G})
% @deftypefnx {} {@var{h} =} velquor_plot_correlation (@var{tau}, @var{G}, @var{fit})
% A figure of a correlation curve on a log lag axis, with its fit and the
% fit's residuals.
%
% @var{tau} (s) and @var{G} come from @code{velquor_correlate}; @var{fit}
% (optional) from @code{velquor_fit_fcs}.  The upper panel shows G against
% the lag in ms, the lags the fit used as filled points and the others
% open, and the fitted model over the fitted range with its D and N; the
% lower panel the residuals G - model over that range.  Without @var{fit}
% the figure has the upper panel alone.  @var{h} is the figure's handle:
% @code{print (h, 'fcs.png', '-dpng')} writes it to a file.  Where Octave
% has no display the figure is invisible and is drawn only when printed.
%
% @example
% tau = 1e-6 * 2 .^ (0:0.25:16)';
% G = 0.5 ./ ((1 + tau / 4e-5) .* sqrt (1 + tau / 3.6e-4)) - 0.02 + 0.005 * randn (size (tau));
% prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
% fit = velquor_fit_fcs (tau, G, 'Profile', prof, 'Range', [0 1e-3]);
% h = velquor_plot_correlation (tau, G, fit);
% print (h, [tempname() '.png'], '-dpng');
% close (h);
% @end example
% @seealso{velquor_correlate, velquor_fit_fcs, velquor_plot_trace}
% @end deftypefn

function h = velquor_plot_correlation (tau, G, fit)
  me = 'velquor_plot_correlation';
  if (nargin < 2)
    error ('velquor:velquor_plot_correlation:nargin', '%s: expected TAU, G and optionally FIT', me);
  end
  require (tau, 'tau', {'numeric'}, {'real', 'vector', 'positive', 'finite'}, me);
  require (G, 'G', {'numeric'}, {'real', 'vector', 'numel', numel(tau)}, me);
  have_fit = nargin > 2 && ~ isempty (fit);
  if (have_fit && ~ (isstruct (fit) && isscalar (fit) && all (isfield (fit, {'Model', 'D', 'N', 'Range'}))))
    error ('velquor:velquor_plot_correlation:fit', '%s: FIT must be a fit from velquor_fit_fcs', me);
  end
  t = double (tau(:));
  y = double (G(:));
  ms = 1e3;                                     % lags shown in ms

  h = new_figure (700, 520);
  if (~ have_fit)
    semilogx (t * ms, y, 'o', 'Color', [0.2 0.2 0.7]);
    label_lags (t, ms);
    ylabel ('G(\tau)');
    return;
  end
  used = t >= fit.Range(1) & t <= fit.Range(2);
  model = fit.Model (t);
  top = subplot (3, 1, [1 2]);
  semilogx (t(used) * ms, y(used), 'o', 'Color', [0.2 0.2 0.7], 'MarkerFaceColor', [0.2 0.2 0.7]);
  hold on;
  semilogx (t(~ used) * ms, y(~ used), 'o', 'Color', [0.6 0.6 0.8]);
  tt = logspace (log10 (fit.Range(1)), log10 (fit.Range(2)), 200);
  curve = semilogx (tt * ms, fit.Model (tt), 'r', 'LineWidth', 2);
  hold off;
  label_lags (t, ms);
  ylabel ('G(\tau)');
  legend (curve, sprintf ('fit: D = %.3g \\pm %.2g um^2/s, N = %.3g', fit.D, fit.Dse, fit.N), ...
          'Location', 'southwest');
  set (top, 'XTickLabel', {});
  xlabel ('');
  subplot (3, 1, 3);
  semilogx (t(used) * ms, y(used) - model(used), 'o', 'Color', [0.2 0.2 0.7]);
  hold on;
  semilogx ([t(1) t(end)] * ms, [0 0], 'k-');
  hold off;
  label_lags (t, ms);
  ylabel ('residual');
  xlabel ('lag \tau (ms)');
end

function label_lags (t, ms)
  xlim ([t(1) / 1.5, t(end) * 1.5] * ms);
  xlabel ('lag \tau (ms)');
end

%!function check_png (file)
%!  fid = fopen (file, 'r');
%!  assert (fid >= 0, 'no figure written to %s', file);
%!  magic = fread (fid, 8, 'uint8')';
%!  fclose (fid);
%!  delete (file);
%!  assert (magic, [137 80 78 71 13 10 26 10]);
%!endfunction

%!test
%! % Drawn to a file, with a fit and without.
%! tau = 1e-6 * 2 .^ (0:0.5:14)';
%! G = 0.4 ./ ((1 + tau / 4e-5) .* sqrt (1 + tau / 3.6e-4)) - 0.01;
%! prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
%! fit = velquor_fit_fcs (tau, G, 'Profile', prof, 'Range', [0 2e-3]);
%! for args = {{tau, G, fit}, {tau, G}}
%!   h = velquor_plot_correlation (args{1}{:});
%!   panels = findobj (h, 'Type', 'axes', '-not', 'Tag', 'legend');
%!   assert (numel (panels), 1 + (numel (args{1}) == 3));
%!   assert (all (strcmp (get (panels, 'XScale'), 'log')));
%!   file = [tempname() '.png'];
%!   print (h, file, '-dpng');
%!   close (h);
%!   check_png (file);
%! end
%!error id=velquor:velquor_plot_correlation:fit velquor_plot_correlation ([1 2], [1 2], struct ('D', 1))
%!error id=velquor:velquor_plot_correlation:G velquor_plot_correlation ([1 2], [1 2 3])
%!error id=velquor:velquor_plot_correlation:nargin velquor_plot_correlation ([1 2])
