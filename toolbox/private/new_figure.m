function h = new_figure (width, height)
  % A figure of WIDTH x HEIGHT pixels for the package's plots.  Where
  % Octave has no display (octave-cli, a server, CI), it is invisible, so
  % that gnuplot draws it only when it is printed to a file; MATLAB makes
  % figures invisible by itself when it runs without a display.
  visible = 'on';
  if (exist ('OCTAVE_VERSION', 'builtin') && ~ have_display ())
    visible = 'off';
    % Without a display gnuplot is the only toolkit: its advice to use
    % another says nothing there.
    warning ('off', 'Octave:gnuplot-graphics');
  end
  h = figure ('Visible', visible, 'Position', [100 100 width height]);
end

function yes = have_display ()
  yes = ispc () || ismac () || ~ isempty (getenv ('DISPLAY')) || ~ isempty (getenv ('WAYLAND_DISPLAY'));
end
