% -*- texinfo -*-
% @deftypefn  {} {@var{h} =} velquor_plot_alex (@var{B})
% @deftypefnx {} {@var{h} =} velquor_plot_alex (@var{B}, 'Lifetime', @var{L})
% @deftypefnx {} {@var{h} =} velquor_plot_alex (@dots{}, @var{Name}, @var{Value})
% The E-S histogram of ALEX bursts, or E against the donor's lifetime.
%
% @var{B} comes from @code{velquor_alex}.  The figure shows the bursts'
% corrected E (across) and S (up) as a 2-D histogram, with the histogram
% of E above it and that of S to its right; the number of bursts and the
% donor-only and acceptor-only ones in the title.  With @code{'Lifetime'},
% @var{L} from @code{velquor_burst_lifetime} with its @code{TauD}, the
% figure shows tau_DA/tau_D (up) against E instead, with the static FRET
% line tau_DA/tau_D = 1 - E.  Options:
% @table @code
% @item 'Raw'
% true for the raw ERaw and SRaw (default false).
% @item 'Edges'
% the bin edges of both axes (default -0.1 to 1.1 in steps of 0.025).
% @end table
%
% @var{h} is the figure's handle: @code{print (h, 'alex.png', '-dpng')}
% writes it to a file.  Where Octave has no display the figure is
% invisible and is drawn (by gnuplot) only when printed.
%
% @example
% B = struct ('E', [0.2; 0.25; 0.7; 0.72; 0.05], 'S', [0.5; 0.55; 0.48; 0.5; 0.95], ...
%             'ERaw', [0.3; 0.3; 0.7; 0.7; 0.1], 'SRaw', [0.5; 0.5; 0.5; 0.5; 0.9], ...
%             'DonorOnly', [false; false; false; false; true], 'AcceptorOnly', false (5, 1));
% h = velquor_plot_alex (B);
% print (h, [tempname() '.png'], '-dpng');
% close (h);
% @end example
% @seealso{velquor_alex, velquor_burst_lifetime, velquor_plot_fret}
% @end deftypefn

function h = velquor_plot_alex (B, varargin)
  me = 'velquor_plot_alex';
  if (nargin < 1 || ~ (isstruct (B) && isscalar (B) && all (isfield (B, {'E', 'S', 'ERaw', 'SRaw'}))))
    error ('velquor:velquor_plot_alex:B', '%s: B must be the bursts from velquor_alex', me);
  end
  r = parse_options (me, struct ('Lifetime', [], 'Raw', false, 'Edges', -0.1:0.025:1.1), varargin);
  require (r.Raw, 'Raw', {'logical', 'numeric'}, {'scalar'}, me);
  require (r.Edges, 'Edges', {'numeric'}, {'real', 'vector', 'increasing', 'finite'}, me);
  edges = reshape (double (r.Edges), 1, []);
  if (numel (edges) < 2)
    error ('velquor:velquor_plot_alex:Edges', '%s: Edges must have at least two values', me);
  end
  x = B.E(:);
  y = B.S(:);
  xname = 'E';
  yname = 'S';
  if (r.Raw)
    x = B.ERaw(:);
    y = B.SRaw(:);
    xname = 'E (raw)';
    yname = 'S (raw)';
  end
  lifetime = ~ isempty (r.Lifetime);
  if (lifetime)
    L = r.Lifetime;
    if (~ (isstruct (L) && isscalar (L) && all (isfield (L, {'TauRatio', 'TauD'})) ...
           && numel (L.TauRatio) == numel (x) && isfinite (L.TauD)))
      error ('velquor:velquor_plot_alex:Lifetime', ...
             '%s: ''Lifetime'' must come from velquor_burst_lifetime on these bursts, with its TauD', me);
    end
    y = L.TauRatio(:);
    yname = '\tau_{DA} / \tau_D';
  end
  ok = isfinite (x) & isfinite (y);
  counts = histogram2 (x(ok), y(ok), edges);
  centres = (edges(1:end - 1) + edges(2:end)) / 2;
  width = edges(end) - edges(1);

  h = new_figure (640, 600);
  main = axes ('Position', [0.1 0.1 0.62 0.62]);
  imagesc (centres, centres, counts);
  set (main, 'YDir', 'normal');
  colormap (flipud (gray (64)) .^ 0.6);
  hold on;
  if (lifetime)
    plot ([0 1], [1 0], 'r-', 'LineWidth', 1.5);   % static FRET: tau_DA/tau_D = 1 - E
  end
  hold off;
  axis ([edges(1), edges(end), edges(1), edges(end)]);
  xlabel (xname);
  ylabel (yname);
  top = axes ('Position', [0.1 0.75 0.62 0.18]);
  bar (centres, sum (counts, 1), 1, 'FaceColor', [0.35 0.55 0.8], 'EdgeColor', [0.2 0.3 0.5]);
  xlim ([edges(1), edges(end)]);
  set (top, 'XTickLabel', {});
  ylabel ('bursts');
  side = axes ('Position', [0.75 0.1 0.2 0.62]);
  hb = barh (centres, sum (counts, 2)', 1, 'FaceColor', [0.8 0.5 0.35], 'EdgeColor', [0.5 0.3 0.2]);
  % Octave draws the horizontal bars' base line across the axes, not along x = 0.
  set (get (hb, 'BaseLine'), 'Visible', 'off');
  ylim ([edges(1), edges(end)]);
  set (side, 'YTickLabel', {});
  xlabel ('bursts');
  axes (top);
  title (describe (B, nnz (ok), lifetime));
  axes (main);
end

% Counts of (x, y) in the bins of EDGES on both axes: rows y, columns x.
% Values outside the edges are left out; the last bin holds its upper edge.
function counts = histogram2 (x, y, edges)
  n = numel (edges) - 1;
  ix = bin_of (x, edges);
  iy = bin_of (y, edges);
  in = ix >= 1 & ix <= n & iy >= 1 & iy <= n;
  counts = accumarray ([iy(in), ix(in)], 1, [n n]);
end

function k = bin_of (v, edges)
  k = zeros (size (v));
  for i = 1:numel (edges) - 1
    k(v >= edges(i) & v < edges(i + 1)) = i;
  end
  k(v == edges(end)) = numel (edges) - 1;
end

function text = describe (B, n, lifetime)
  if (n == 0)
    text = 'no bursts';
  elseif (lifetime)
    text = sprintf ('%d bursts; line: static FRET', n);
  elseif (isfield (B, 'DonorOnly') && isfield (B, 'AcceptorOnly'))
    text = sprintf ('%d bursts, %d donor-only, %d acceptor-only', n, nnz (B.DonorOnly), nnz (B.AcceptorOnly));
  else
    text = sprintf ('%d bursts', n);
  end
end

%!test
%! % Drawn to a file: the 2-D counts, their marginals, the title.
%! B = struct ('E', [0.2; 0.21; 0.72; 0.05; NaN], 'S', [0.5; 0.51; 0.45; 0.95; 0.5], ...
%!             'ERaw', [0.3; 0.3; 0.7; 0.1; 0.2], 'SRaw', [0.5; 0.5; 0.5; 0.9; 0.6], ...
%!             'DonorOnly', [false; false; false; true; false], 'AcceptorOnly', false (5, 1));
%! h = velquor_plot_alex (B, 'Edges', 0:0.1:1);
%! img = findobj (h, 'Type', 'image');
%! want = zeros (10, 10);
%! want(6, 3) = 2;     % E 0.2-0.3, S 0.5-0.6
%! want(5, 8) = 1;     % E 0.72, S 0.45
%! want(10, 1) = 1;    % the donor-only
%! assert (get (img, 'CData'), want);
%! bars = findobj (h, 'Type', 'hggroup');
%! heights = sort (cellfun (@(b) sum (get (b, 'YData')(:)), num2cell (bars)));
%! assert (heights, [4; 4]);
%! titles = get (cell2mat (get (findobj (h, 'Type', 'axes'), 'Title')), 'String');
%! assert (any (strcmp (titles, '4 bursts, 1 donor-only, 0 acceptor-only')));
%! file = [tempname() '.png'];
%! print (h, file, '-dpng');
%! close (h);
%! unwind_protect
%!   assert_png (file);
%! unwind_protect_cleanup
%!   delete (file);
%! end_unwind_protect
%! % The raw values, and E against the lifetime with the static line.
%! h = velquor_plot_alex (B, 'Raw', true, 'Edges', 0:0.1:1);
%! assert (sum (get (findobj (h, 'Type', 'image'), 'CData')(:)), 5);
%! close (h);
%! L = struct ('TauRatio', [0.8; 0.79; 0.3; 1; 0.5], 'TauD', 4e-9);
%! h = velquor_plot_alex (B, 'Lifetime', L, 'Edges', 0:0.1:1);
%! line = findobj (h, 'Type', 'line');
%! assert ([get(line, 'XData'); get(line, 'YData')], [0 1; 1 0]);
%! file = [tempname() '.png'];
%! print (h, file, '-dpng');
%! close (h);
%! unwind_protect
%!   assert_png (file);
%! unwind_protect_cleanup
%!   delete (file);
%! end_unwind_protect
%!error id=velquor:velquor_plot_alex:B velquor_plot_alex (struct ('E', 1))
%!error id=velquor:velquor_plot_alex:Lifetime velquor_plot_alex (struct ('E', 1, 'S', 1, 'ERaw', 1, 'SRaw', 1), 'Lifetime', struct ('TauRatio', [1 2], 'TauD', 1))
%!error id=velquor:velquor_plot_alex:Edges velquor_plot_alex (struct ('E', 1, 'S', 1, 'ERaw', 1, 'SRaw', 1), 'Edges', [1 0])
