% -*- texinfo -*-
% @deftypefn  {} {} velquor
% @deftypefnx {} {@var{text} =} velquor ()
% The Velquor simulator: single-molecule fluorescence experiments (FCS,
% smFRET) simulated from a few lines, in um, s, um^2/s and counts/s.
%
% Describing an experiment:
% @table @code
% @item velquor_profile
% the detection profile (3D or 2D Gaussian, or a function of your own).
% @item velquor_species
% molecules: D, how many (a @code{Count}, or a @code{Concentration} in nM
% for an open volume), their brightness (the peak rate; the counts per
% molecule of FCS are 2^(-3/2) of it for the 3D Gaussian), a FRET
% efficiency.
% @item velquor_experiment
% the cylinder they diffuse in (closed, or open to the solution), the step
% and duration, the background.
% @end table
%
% Simulating: @code{velquor_simulate} (counts and photon times, on one
% or several processes or a cluster, reproducible from a seed; by default
% on the native engine @code{photonsim}, on threads of its own, or with
% @qcode{'Engine', 'host'} on @code{dyewalk} and @code{poisdraw});
% @code{velquor_seed}.  @code{velquor_theory} says what an experiment
% should show (G0, the offset, the time the walls are felt, Mandel's Q).
% A molecule's states (conformations, blinking, triplet, bleaching):
% @code{velquor_states}, with their occupancies, correlations and photon
% budget from @code{velquor_state_theory}.
%
% Analysis: @code{velquor_correlate} (multiple-tau correlation),
% @code{velquor_fit_fcs} (the diffusion model, fitted before the walls
% are felt; also @qcode{'triplet'}, @qcode{'two-component'} and
% @qcode{'kinetic'} models), @code{velquor_pch} (photon counting histogram, Q),
% @code{velquor_bursts} and @code{velquor_fret} (bursts and their
% proximity ratios).  Alternating and pulsed excitation: @code{velquor_excitation}
% and @code{velquor_detectors} describe the lasers and the detectors;
% @code{velquor_alex} gives burst-wise E and S with the corrections,
% @code{velquor_fit_lifetime} fits decays reconvolved with the IRF, and
% @code{velquor_burst_lifetime} the donor's lifetime per burst.  Figures:
% @code{velquor_plot_correlation}, @code{velquor_plot_fret},
% @code{velquor_plot_trace}, @code{velquor_plot_alex}.
%
% Results: @code{velquor_save}, @code{velquor_load},
% @code{velquor_write_photon_hdf5}, @code{velquor_read_photon_hdf5}; @code{velquor_check_host} measures
% the host's random generators.  The core MEX-functions are
% @code{dyewalk} (a molecule's walk) and @code{poisdraw} (Poisson counts);
% @code{mtcorrelate} and @code{photonhdf5} work behind the correlation and
% the HDF5 writer.
%
% Called without output, @code{velquor} prints this overview and the
% package's version; with one, it returns the text.
%
% @example
% prof = velquor_profile ('Kind', 'gaussian3d', 'W0', 0.25, 'Z0', 0.75);
% sp = velquor_species ('D', 400, 'Count', 1, 'Brightness', 3e5);
% ex = velquor_experiment ('Radius', 1, 'Length', 4.5, 'Step', 4e-6, ...
%                          'Duration', 5, 'Profile', prof, 'Species', sp);
% S = velquor_simulate (ex, 'Seed', 1);
% [tau, G, se, Gs] = velquor_correlate (S.Counts, [], 'BinTime', S.BinTime);
% fit = velquor_fit_fcs (tau, G, 'Experiment', ex, 'SegmentG', Gs);
% fprintf ('D = %.0f +- %.0f um^2/s\n', fit.D, fit.Dse);
% @end example
% @seealso{velquor_simulate, velquor_fit_fcs, velquor_bursts}
% @end deftypefn

function text = velquor ()
  if (exist ('OCTAVE_VERSION', 'builtin'))
    [body, format] = get_help_text ('velquor');
    if (strcmp (format, 'texinfo'))
      body = feval ('__makeinfo__', body, 'plain text');   % a name MATLAB cannot parse
    end
  else
    body = help ('velquor');
  end
  text = sprintf ('Velquor simulator %s\n\n%s', package_version (), body);
  if (nargout == 0)
    fprintf ('%s', text);
    clear text
  end
end

%!test
%! text = velquor ();
%! assert (! isempty (strfind (text, 'velquor_simulate')));
%! assert (! isempty (regexp (text, 'Velquor simulator \d+\.\d+\.\d+')));
%! assert (! isempty (strfind (evalc ('velquor'), 'velquor_fit_fcs')));
