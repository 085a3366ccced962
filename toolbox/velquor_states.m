% -*- texinfo -*-
% @deftypefn  {} {@var{st} =} velquor_states ('Rates', @var{K}, 'Brightness', @var{b}, 'D', @var{d})
% @deftypefnx {} {@var{st} =} velquor_states (@dots{}, 'ExcitedRates', @var{Kx}, 'Efficiency', @var{e}, 'Start', @var{p})
% @deftypefnx {} {@var{st} =} velquor_states (@dots{}, 'DonorLifetime', @var{tauD}, 'AcceptorLifetime', @var{tauA}, 'AcceptorBrightness', @var{y})
% The states of a molecule and the rates between them: conformations,
% blinking, the triplet, bleaching.
%
% A molecule is in one of n states at a time.  State i gives @var{b}(i)
% detected photons per second at the peak of the profile (W = 1; 0 for a
% dark state), has the FRET efficiency @var{e}(i) and diffuses with
% @var{d}(i) (um^2/s).  A scalar @var{b}, @var{e} or @var{d} stands for
% every state.
%
% From state i it goes to state j at the rate
%
% @display
% K(i,j) + W Kx(i,j)    (1/s)
% @end display
%
% @noindent
% where W is the excitation at the molecule's place: @var{K} holds the
% constant rates (conformational change, the triplet's decay),
% @var{Kx} (default none) the rates at W = 1 of what light drives
% (crossing to the triplet, photo-induced blinking, photobleaching).  Both
% are n-by-n, non-negative and finite, with a zero diagonal: a rate from a
% state to itself means nothing, and a generator matrix given by mistake
% (exit rates on the diagonal, negative) is refused rather than misread.
% A state whose rows of @var{K} and @var{Kx} are all zero has no way out:
% it is absorbing (a bleached dye), and @code{Absorbing} marks it.
%
% A molecule starts (and a molecule that enters the volume starts) in
% state i with the probability @var{p}(i), @qcode{'Start'}.  By default
% this is the distribution of a molecule that has long been in the dark:
% the stationary distribution of the constant rates @var{K} alone.  Where
% @var{K} leads out of the non-absorbing states into absorbing ones, no
% molecule survives the dark for ever, and the default is the
% quasi-stationary distribution instead, that of the molecules not yet
% absorbed (the left eigenvector of @var{K} restricted to the
% non-absorbing states with the eigenvalue of largest real part); an
% absorbing state then has start probability 0.  Where @var{K} does not
% fix one such distribution (two groups of states that @var{K} does not
% connect, as with states switched by light alone) @qcode{'Start'} must
% be given.
%
% Without @var{e} (or with all of it NaN) the states have one channel;
% with it, two: a state gives (1-e(i)) b(i) W to the donor and e(i) b(i) W
% to the acceptor.
%
% Under lasers (@code{velquor_experiment}'s @qcode{'Excitation'}) @var{b}
% is the state's brightness under the donor laser, and each state has the
% lifetimes its photons decay with, @var{tauD}(i) the donor's without
% FRET (its photons decay with tauD(i) (1 - e(i))) and @var{tauA}(i) the
% acceptor's, in seconds (NaN: not given), and @var{y}(i), the acceptor's
% brightness under the acceptor laser (default 0), as
% @code{velquor_species} gives them for a molecule without states.  A
% scalar stands for every state.
%
% @var{st} is a struct with the fields @code{Rates}, @code{ExcitedRates}
% (n x n), @code{Brightness}, @code{Efficiency}, @code{D}, @code{Start},
% @code{DonorLifetime}, @code{AcceptorLifetime}, @code{AcceptorBrightness}
% (1 x n) and @code{Absorbing} (1 x n logical).  Its correlations, the
% occupancies and the photon budget are in @code{velquor_state_theory}.
%
% @example
% % A donor-acceptor pair switching between two conformations,
% % E = 0.2 and 0.8, at 2000 /s and 1000 /s:
% st = velquor_states ('Rates', [0 2000; 1000 0], 'Brightness', 1e5, ...
%                      'Efficiency', [0.2 0.8], 'D', 100);
% st.Start            % [1/3 2/3]
% % A dye with its triplet (crossing at 5e5 /s at the peak, decay 2e5 /s)
% % that bleaches at 50 /s at the peak:
% st = velquor_states ('Rates', [0 0 0; 2e5 0 0; 0 0 0], ...
%                      'ExcitedRates', [0 5e5 50; 0 0 0; 0 0 0], ...
%                      'Brightness', [2e5 0 0], 'D', 400);
% [st.Start; st.Absorbing]   % starts in the singlet; state 3 absorbs
% @end example
% @seealso{velquor_state_theory, velquor_species}
% @end deftypefn

function st = velquor_states (varargin)
  me = 'velquor_states';
  r = parse_options (me, struct ('Rates', [], 'ExcitedRates', [], 'Efficiency', [], ...
                                 'Brightness', [], 'D', [], 'Start', [], 'DonorLifetime', NaN, ...
                                 'AcceptorLifetime', NaN, 'AcceptorBrightness', 0), varargin);
  for name = {'Rates', 'Brightness', 'D'}
    if (isempty (r.(name{1})))
      error (sprintf ('velquor:%s:%s', me, name{1}), '%s: ''%s'' is required', me, name{1});
    end
  end
  K = rate_matrix (r.Rates, 'Rates', [], me);
  n = rows (K);
  if (isempty (r.ExcitedRates))
    Kx = zeros (n);
  else
    Kx = rate_matrix (r.ExcitedRates, 'ExcitedRates', n, me);
  end
  B = per_state (r.Brightness, 'Brightness', n, {'nonnegative', 'finite'}, me);
  D = per_state (r.D, 'D', n, {'positive', 'finite'}, me);
  if (isempty (r.Efficiency))
    E = NaN (1, n);
  else
    E = per_state (r.Efficiency, 'Efficiency', n, {}, me);
    if (~ (all (isnan (E)) || all (E >= 0 & E <= 1)))
      error ('velquor:velquor_states:Efficiency', ...
             '%s: ''Efficiency'' must lie in [0, 1] for every state (or be NaN for all)', me);
    end
  end
  Y = per_state (r.AcceptorBrightness, 'AcceptorBrightness', n, {'nonnegative', 'finite'}, me);
  tau = {};
  for name = {'DonorLifetime', 'AcceptorLifetime'}
    v = per_state (r.(name{1}), name{1}, n, {}, me);
    if (~ all (isnan (v) | (v > 0 & isfinite (v))))
      error (sprintf ('velquor:%s:%s', me, name{1}), ...
             '%s: ''%s'' must be positive and finite (s), or NaN where not given', me, name{1});
    end
    tau{end+1} = v;
  end
  absorbing = ~ any (K + Kx > 0, 2)';
  if (isempty (r.Start))
    p = start_distribution (K, absorbing);
    if (isempty (p))
      error ('velquor:velquor_states:Start', ...
             ['%s: the constant rates do not fix one start distribution (states they do not ' ...
              'connect); give ''Start'''], me);
    end
  else
    p = per_state (r.Start, 'Start', n, {'nonnegative', 'finite'}, me);
    if (abs (sum (p) - 1) > 1e-9)
      error ('velquor:velquor_states:Start', '%s: ''Start'' must sum to 1 (it sums to %.12g)', me, sum (p));
    end
    p = p / sum (p);
  end
  st = struct ('Rates', K, 'ExcitedRates', Kx, 'Brightness', B, 'Efficiency', E, ...
               'D', D, 'Start', p, 'DonorLifetime', tau{1}, 'AcceptorLifetime', tau{2}, ...
               'AcceptorBrightness', Y, 'Absorbing', absorbing);
end

function K = rate_matrix (K, name, n, me)
  require (K, name, {'numeric'}, {'real', '2d', 'nonnegative', 'finite', 'nonempty'}, me);
  if (rows (K) ~= columns (K) || (~ isempty (n) && rows (K) ~= n))
    error (sprintf ('velquor:%s:%s', me, name), '%s: ''%s'' must be square, n x n for n states', me, name);
  end
  K = double (full (K));
  if (any (diag (K) ~= 0))
    error (sprintf ('velquor:%s:%s', me, name), ...
           '%s: ''%s'' must have a zero diagonal (the rates out of a state are its row)', me, name);
  end
end

function v = per_state (v, name, n, attributes, me)
  require (v, name, {'numeric'}, {'real', 'vector', attributes{:}}, me);
  if (isscalar (v))
    v = repmat (v, 1, n);
  elseif (numel (v) ~= n)
    error (sprintf ('velquor:%s:%s', me, name), '%s: ''%s'' needs one value per state (%d) or one for all', ...
           me, name, n);
  end
  v = reshape (double (v), 1, n);
end

function p = start_distribution (K, absorbing)
  % The (quasi-)stationary distribution of K over the states that are not
  % absorbing, or [] where it is not unique.
  n = rows (K);
  live = ~ absorbing;
  if (~ any (live))
    live(:) = true;   % nothing moves: one state is its own start, more are not fixed
  end
  p = zeros (1, n);
  q = states_stationary (K(live, live), sum (K(live, :), 2));
  if (isempty (q))
    p = [];
  else
    p(live) = q;
  end
end

%!test
%! % Two states: the stationary distribution k21/(k12+k21); scalars stand
%! % for every state; the result's fields.
%! st = velquor_states ('Rates', [0 2000; 1000 0], 'Brightness', 1e5, 'Efficiency', [0.2 0.8], 'D', 100);
%! assert (st.Start, [1 2] / 3, 1e-14);
%! assert ([st.Brightness; st.Efficiency; st.D], [1e5 1e5; 0.2 0.8; 100 100]);
%! assert (st.ExcitedRates, zeros (2));
%! assert ([st.DonorLifetime; st.AcceptorLifetime; st.AcceptorBrightness], [NaN NaN; NaN NaN; 0 0]);
%! st = velquor_states ('Rates', [0 1; 1 0], 'Brightness', 1, 'D', 1, 'DonorLifetime', [4e-9 3e-9], ...
%!                      'AcceptorLifetime', 2e-9, 'AcceptorBrightness', [1e5 0]);
%! assert ([st.DonorLifetime; st.AcceptorLifetime; st.AcceptorBrightness], [4e-9 3e-9; 2e-9 2e-9; 1e5 0]);
%! assert (st.Absorbing, [false false]);
%! st = velquor_states ('rates', single ([0 1; 1 0]), 'brightness', [1 0], 'd', int8 (3));
%! assert (isnan (st.Efficiency));
%! assert (class (st.Rates), 'double');
%! assert (st.Start, [0.5 0.5], 1e-15);
%! % One state with no rates is a plain molecule.
%! st = velquor_states ('Rates', 0, 'Brightness', 5, 'D', 1);
%! assert ([st.Start, st.Absorbing], [1, 1]);

%!test
%! % A cycle 1 -> 2 -> 3 -> 1 (not reversible): pi_i is proportional to
%! % 1/k_i, the mean time in state i.
%! st = velquor_states ('Rates', [0 1 0; 0 0 4; 2 0 0], 'Brightness', 1, 'D', 1);
%! w = [1 1/4 1/2];
%! assert (st.Start, w / sum (w), 1e-14);
%! % Rates over many decades, and a state nothing leads to (start 0).
%! K = [0 1e7 0; 1e-2 0 0; 5 0 0];
%! st = velquor_states ('Rates', K, 'Brightness', 1, 'D', 1);
%! assert (st.Start, [1e-2 1e7 0] / (1e7 + 1e-2), 1e-12 * [1e-9 1 1]);

%!test
%! % Triplet and bleaching by light: the constant rates lead back to the
%! % singlet, so molecules start there; the bleached state absorbs.
%! st = velquor_states ('Rates', [0 0 0; 2e5 0 0; 0 0 0], 'ExcitedRates', [0 5e5 50; 0 0 0; 0 0 0], ...
%!                      'Brightness', [2e5 0 0], 'D', 400);
%! assert (st.Start, [1 0 0]);
%! assert (st.Absorbing, [false false true]);
%! % A constant leak into an absorbing state: the quasi-stationary
%! % distribution.  States 1 <-> 2 at a and b, 2 -> 3 at c: the survivors'
%! % distribution is the left eigenvector of [-a a; b -(b+c)].
%! [a, b, c] = deal (3, 2, 1);
%! st = velquor_states ('Rates', [0 a 0; b 0 c; 0 0 0], 'Brightness', 1, 'D', 1);
%! lam = (-(a + b + c) + sqrt ((a + b + c)^2 - 4 * a * c)) / 2;   % the slowest decay
%! q = [b, a + lam];                 % q * [-a a; b -(b+c)] = lam * q
%! assert (st.Start, [q / sum(q), 0], 1e-14);
%! % 'Start' given is kept (normalised to the last bit).
%! st = velquor_states ('Rates', [0 1; 1 0], 'Brightness', 1, 'D', 1, 'Start', [0.25 0.75]);
%! assert (st.Start, [0.25 0.75]);

%!test
%! % Each bad value, and what its message names.
%! base = {'Rates', [0 1; 1 0], 'Brightness', [1 0], 'D', 1};
%! cases = {{'Rates', [-1 1; 1 0]}, 'Rates'; {'Rates', [1 1; 1 0]}, 'Rates';
%!          {'Rates', [0 1 1; 1 0 1]}, 'Rates'; {'Rates', [0 NaN; 1 0]}, 'Rates';
%!          {'ExcitedRates', [0 1 0; 1 0 0; 0 0 0]}, 'ExcitedRates'; {'ExcitedRates', [0 -1; 0 0]}, 'ExcitedRates';
%!          {'Brightness', [1 2 3]}, 'Brightness'; {'Brightness', [-1 1]}, 'Brightness';
%!          {'D', [1 0]}, 'D'; {'Efficiency', [0.5 1.5]}, 'Efficiency'; {'Efficiency', [0.5 NaN]}, 'Efficiency';
%!          {'Start', [0.5 0.6]}, 'Start'; {'Start', [1 0 0]}, 'Start'; {'Start', [-1 2]}, 'Start';
%!          {'Rates', zeros(2)}, 'Start'; {'DonorLifetime', [1e-9 0]}, 'DonorLifetime';
%!          {'AcceptorLifetime', Inf}, 'AcceptorLifetime'; {'AcceptorBrightness', [1 -1]}, 'AcceptorBrightness'};
%! for i = 1:rows (cases)
%!   args = [base, cases{i, 1}];
%!   try
%!     velquor_states (args{:});
%!     error ('accepted case %d', i);
%!   catch err
%!     assert (strcmp (err.identifier, ['velquor:velquor_states:' cases{i, 2}]), 'case %d: %s', i, err.identifier);
%!     assert (! isempty (strfind (err.message, cases{i, 2})), 'case %d', i);
%!   end
%! end
%! % Two states switched only by light: the dark does not fix the start.
%! st = velquor_states ('Rates', zeros (2), 'ExcitedRates', [0 1; 1 0], 'Brightness', 1, 'D', 1, ...
%!                      'Start', [1 0]);
%! assert (st.Start, [1 0]);
%!error <'Rates' is required> velquor_states ('Brightness', 1, 'D', 1)
%!error <'D' is required> velquor_states ('Rates', 0, 'Brightness', 1)
%!error <expected name-value pairs> velquor_states ('Rates', 0, 'Brightness', 1, 'D', 1, 'Color', 2)
