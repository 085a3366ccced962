% -*- texinfo -*-
% @deftypefn  {} {[@var{counts}, @var{state}, @var{times}, @var{molecule}] =} photonsim (@var{P}, @var{M}, @var{state}, @var{first}, @var{steps}, @var{grid})
% @deftypefnx {} {[@dots{}, @var{states}, @var{events}] =} photonsim (@dots{}, @var{graphs})
% @deftypefnx {} {@var{normals} =} photonsim (@var{seed}, @var{count})
% @deftypefnx {} {[@var{time}, @var{molecule}, @var{channel}, @var{nanotime}, @var{source}] =} photonsim ('detect', @var{P}, @var{photons}, @var{emitters}, @var{detectors}, @var{irf}, @var{afterpulse})
% The native photon engine: steps @var{first} to @var{first}+@var{steps}-1
% of an experiment's molecules, on threads of its own.  velquor_simulate
% calls it with @code{'Engine', 'native'}; docs/engine.md is its reference
% (its sources are in engine/).
%
% @var{P} = [seed R H dt BinSteps channels threads kind W0 Z0 times]:
% kind 1 is gaussian3d, 2 gaussian2d, 3 the sampled @var{grid} (values in
% [0, 1] over [-R, R] x [-R, R] x [-H/2, H/2], trilinear between points;
% [] for kinds 1, 2 and 4), 4 uniform (W = 1); times 1 keeps every photon.  @var{M} has a row per
% molecule, [index D B E]; index 0 is the background (it stays put, W = 1).
% @var{state} is [] at the start (@var{first} = 0), else the 4 x molecules
% [x; y; z; threshold] returned by the previous call.  @var{first} is a
% multiple of 16384, @var{steps} at most 131072.
%
% @var{counts} holds the bins that the steps touch (bins x channels), in
% full for whole bins and in part for a bin shared with the next call;
% @var{times} and @var{molecule} list the photons by channel, then time
% (the channel's photons number @code{sum (counts(:, c))}).
%
% With a last argument @var{graphs}, a cell of the species' states (each
% n x (2n+4), [K Kx B E D start]: rates in 1/s, brightness at W = 1,
% efficiency, D and start probability of each state), a fifth column of
% @var{M} (and of the open volume's O) names each molecule's graph (0:
% none); the state is then 6 x molecules (8 rows for the open volume's),
% with the current state and its threshold, @var{states} gives each
% photon's state (as @var{times}) and @var{events} the changes of state,
% [time molecule from to] a row (from 0: a molecule that starts or
% enters).
%
% @code{photonsim (seed, count)} returns the first @var{count} normals of
% molecule 1's walk, the generator's output alone.
%
% @code{photonsim ('detect', @dots{})} runs the lasers and detectors over
% a whole run's photons (docs/engine.md): @var{P} = [seed duration
% channels typed pulsed alternation T delay alexPeriod tD irfKind irfMean
% irfWidth leakage afterpulseKind afterpulseMean] (alternation 0 none,
% 1 us-ALEX, 2 PIE; the kinds 0 Gaussian or exponential, 1 table);
% @var{photons} [time molecule channel] a row, sorted by channel, time,
% molecule; @var{emitters} [X E Y directY rate tauD tauA] a row per
% molecule 1, 2, @dots{} (read when typed); @var{detectors} [efficiency
% deadTime afterpulsing darkRate jitter] a row per channel; @var{irf} and
% @var{afterpulse} tables of two columns, or [].  The counts come back
% sorted by channel (0-based), time, molecule (0: background, dark count
% or afterpulse), with their nanotimes (s after the donor's pulse; 0
% without pulses) and the row of @var{photons} each comes from (0 for a
% dark count or an afterpulse).
% @end deftypefn
