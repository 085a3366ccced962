% -*- texinfo -*-
% @deftypefn  {} {@var{h} =} velquor_plot_trace (@var{S})
% @deftypefnx {} {@var{h} =} velquor_plot_trace (@var{S}, @var{B})
% A figure of the counts over time of each channel, with the bursts
% marked.
%
% @var{S} comes from @code{velquor_simulate} or
% @code{velquor_read_photon_hdf5}: its photon times (@code{S.Timestamps})
% when it has any, else its counts (@code{S.Counts} in bins of
% @code{S.BinTime}).  The trace is shown in some 2000 bins over the
% measurement (whole bins of @code{S.BinTime} where it has one), one line
% per channel: donor and acceptor for two channels.  @var{B}, optional,
% from @code{velquor_bursts}: each burst is marked above the trace, a bar
% from its start to its stop and a triangle at its middle (so that bursts
% shorter than a bin still show).  @var{h} is the figure's handle:
% @code{print (h, 'trace.png', '-dpng')} writes it to a file.  Where
% Octave has no display the figure is invisible and is drawn only when
% printed.
%
% @example
% S = struct ('Timestamps', @{@{sort(rand (2000, 1)); sort(rand (500, 1))@}@});
% B = struct ('Start', [0.2; 0.6], 'Stop', [0.21; 0.62]);
% h = velquor_plot_trace (S, B);
% print (h, [tempname() '.png'], '-dpng');
% close (h);
% @end example
% @seealso{velquor_simulate, velquor_bursts, velquor_plot_fret}
% @end deftypefn

function h = velquor_plot_trace (S, B)
  me = 'velquor_plot_trace';
  if (nargin < 1)
    error ('velquor:velquor_plot_trace:nargin', '%s: expected S and optionally the bursts B', me);
  end
  [t, counts, width] = trace_of (S, me);
  have_bursts = nargin > 1 && ~ isempty (B);
  if (have_bursts && ~ (isstruct (B) && isscalar (B) && all (isfield (B, {'Start', 'Stop'}))))
    error ('velquor:velquor_plot_trace:B', '%s: B must be the bursts from velquor_bursts', me);
  end

  h = new_figure (900, 380);
  channels = size (counts, 2);
  colours = [0.1 0.3 0.8];
  names = {'counts'};
  if (channels == 2)
    colours = [0.1 0.6 0.2; 0.8 0.1 0.1];
    names = {'donor', 'acceptor'};
  end
  lines = [];
  for c = 1:channels
    lines = [lines, plot(t, counts(:, c), '-', 'Color', colours(c, :))];
    hold on;
  end
  top = max ([counts(:); 1]);
  if (have_bursts && ~ isempty (B.Start))
    start = B.Start(:);
    stop = B.Stop(:);
    level = 1.08 * top;
    n = numel (start);
    x = reshape ([start, stop, NaN(n, 1)]', [], 1);
    plot (x, repmat (level, 3 * n, 1), '-', 'Color', [0.3 0.3 0.3], 'LineWidth', 3);
    lines = [lines, plot((start + stop) / 2, repmat (1.04 * top, n, 1), 'v', ...
                         'Color', [0.3 0.3 0.3], 'MarkerSize', 4)];
    names{end+1} = sprintf ('%d bursts', n);
  end
  hold off;
  xlim ([0, t(end) + width / 2]);
  ylim ([0, 1.15 * top]);
  xlabel ('time (s)');
  ylabel (sprintf ('counts per %.3g ms', width * 1e3));
  legend (lines, names{:}, 'Location', 'northeast');
end

function [t, counts, width] = trace_of (S, me)
  % The bins' centres, counts and width of the trace shown.
  stamps = isstruct (S) && isscalar (S) && isfield (S, 'Timestamps') && iscell (S.Timestamps) ...
           && ~ isempty (S.Timestamps) && any (cellfun (@numel, S.Timestamps) > 0);
  binned = isstruct (S) && isscalar (S) && all (isfield (S, {'Counts', 'BinTime'})) ...
           && ~ isempty (S.Counts);
  if (~ (stamps || binned))
    error ('velquor:velquor_plot_trace:S', ...
           '%s: S must be a simulation or a file''s photons (Timestamps, or Counts and BinTime)', me);
  end
  S = check_result (S, me, 'photons');
  if (stamps)
    times = cellfun (@(x) double (x(:)), reshape (S.Timestamps, 1, []), 'UniformOutput', false);
    duration = max (cellfun (@(x) max ([x; 0]), times));
  else
    duration = size (S.Counts, 1) * S.BinTime;
  end
  if (isfield (S, 'Experiment') && isstruct (S.Experiment) && isfield (S.Experiment, 'Duration'))
    duration = S.Experiment.Duration;
  end
  width = duration / 2000;
  if (isfield (S, 'BinTime') && ~ isempty (S.BinTime) && S.BinTime > 0)
    width = S.BinTime * max (1, round (width / S.BinTime));
  end
  if (~ (width > 0))
    width = 1;
  end
  bins = max (1, ceil (duration / width - 1e-9));
  if (stamps)
    counts = zeros (bins, numel (times));
    for c = 1:numel (times)
      k = min (bins, max (1, ceil (times{c} / width)));
      counts(:, c) = accumarray (k, 1, [bins 1]);
    end
  else
    % Whole groups of k bins; the last one may be short.
    k = max (1, round (width / S.BinTime));
    bins = ceil (size (S.Counts, 1) / k);
    n = zeros (bins * k, size (S.Counts, 2));
    n(1:size (S.Counts, 1), :) = S.Counts;
    counts = reshape (sum (reshape (n, k, []), 1), bins, []);
  end
  t = ((1:bins)' - 0.5) * width;
end

%!function check_png (h)
%!  file = [tempname() '.png'];
%!  print (h, file, '-dpng');
%!  close (h);
%!  fid = fopen (file, 'r');
%!  assert (fid >= 0, 'no figure written to %s', file);
%!  magic = fread (fid, 8, 'uint8')';
%!  fclose (fid);
%!  delete (file);
%!  assert (magic, [137 80 78 71 13 10 26 10]);
%!endfunction

%!test
%! % From photon times with bursts, and from counts alone: the lines hold
%! % every photon, in bins of whole BinTimes.
%! S = struct ('Timestamps', {{sort(rand (3000, 1)); sort(rand (700, 1))}});
%! B = struct ('Start', [0.2; 0.6], 'Stop', [0.21; 0.62]);
%! h = velquor_plot_trace (S, B);
%! lines = findobj (findobj (h, 'Type', 'axes', '-not', 'Tag', 'legend'), 'Type', 'line');
%! y = get (lines, 'YData');
%! sums = sort (cellfun (@(v) sum (v(isfinite (v))), y));
%! assert (numel (lines), 4);                  % donor, acceptor, bars, triangles
%! assert (any (sums == 3000) && any (sums == 700));
%! check_png (h);
%! C = struct ('Counts', [ones(5000, 1), 2 * ones(5000, 1)], 'BinTime', 1e-4, ...
%!             'Timestamps', {{zeros(0, 1), zeros(0, 1)}});
%! h = velquor_plot_trace (C);
%! lines = findobj (findobj (h, 'Type', 'axes', '-not', 'Tag', 'legend'), 'Type', 'line');
%! assert (numel (lines), 2);
%! y = get (lines, 'YData');
%! assert (sort (cellfun (@sum, y))', [5000 10000]);
%! assert (numel (y{1}), 1667);                 % 0.5 s / 2000 = 2.5 BinTimes, so 3 a bin
%! check_png (h);
%!error id=velquor:velquor_plot_trace:S velquor_plot_trace (struct ('Counts', []))
%!error id=velquor:velquor_plot_trace:B velquor_plot_trace (struct ('Timestamps', {{0.5}}), struct ('x', 1))
