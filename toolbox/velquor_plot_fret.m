% -*- texinfo -*-
% @deftypefn {} {@var{h} =} velquor_plot_fret (@var{B})
% A figure of the bursts' FRET histogram.
%
% @var{B} comes from @code{velquor_bursts} on two channels, donor and
% acceptor.  The figure shows how many bursts have each proximity ratio
% E = acceptor/(donor + acceptor), in the 20 bins of 0.05 of
% @code{velquor_fret}, with the number of bursts and their mean E in the
% title.  @var{h} is the figure's handle: @code{print (h, 'fret.png',
% '-dpng')} writes it to a file.  Where Octave has no display the figure
% is invisible and is drawn only when printed.
%
% @example
% B = struct ('Photons', [30 10; 12 28; 20 20; 15 25; 22 18]);
% h = velquor_plot_fret (B);
% print (h, [tempname() '.png'], '-dpng');
% close (h);
% @end example
% @seealso{velquor_bursts, velquor_fret, velquor_plot_trace}
% @end deftypefn

function h = velquor_plot_fret (B)
  if (nargin ~= 1)
    error ('velquor:velquor_plot_fret:nargin', 'velquor_plot_fret: expected the bursts B');
  end
  [E, edges, counts] = velquor_fret (B);
  h = new_figure (600, 420);
  centres = (edges(1:end - 1) + edges(2:end)) / 2;
  bar (centres, counts, 1, 'FaceColor', [0.35 0.55 0.8], 'EdgeColor', [0.2 0.3 0.5]);
  xlim ([edges(1), edges(end)]);
  xlabel ('proximity ratio E');
  ylabel ('bursts');
  if (isempty (E))
    title ('no bursts');
  else
    title (sprintf ('%d bursts, mean E = %.3f', numel (E), mean (E)));
  end
end

%!test
%! % Drawn to a file: one bar per bin, the bursts counted in the title.
%! B = struct ('Photons', [30 10; 12 28; 20 20; 15 25; 22 18]);
%! h = velquor_plot_fret (B);
%! bars = findobj (h, 'Type', 'hggroup');
%! want = zeros (1, 20);
%! want([6 10 11 13 15]) = 1;          % E = 0.25, 0.45, 0.5, 0.625, 0.7
%! assert (get (bars(1), 'YData')(:)', want);
%! assert (get (get (gca (), 'Title'), 'String'), '5 bursts, mean E = 0.505');
%! file = [tempname() '.png'];
%! print (h, file, '-dpng');
%! close (h);
%! fid = fopen (file, 'r');
%! magic = fread (fid, 8, 'uint8')';
%! fclose (fid);
%! delete (file);
%! assert (magic, [137 80 78 71 13 10 26 10]);
%! h = velquor_plot_fret (struct ('Photons', zeros (0, 2)));
%! assert (get (get (gca (), 'Title'), 'String'), 'no bursts');
%! close (h);
%!error id=velquor:velquor_fret:B velquor_plot_fret (struct ('Photons', [1 2 3]))
%!error id=velquor:velquor_plot_fret:nargin velquor_plot_fret ()
