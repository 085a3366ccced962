function [p, m, a, r] = states_modes (st, W)
  % The kinetics of the state graph ST under the constant excitation W:
  % p (1 x n) the stationary occupancies, m (1 x C) the mean brightness
  % per channel (at W = 1, as the rest), and the relaxation modes of
  % the brightness correlation,
  %
  %   sum_ij p_i q_i^X P_ij(tau) q_j^Y = m_X m_Y + sum_k a(X,Y,k) exp(-r_k tau),
  %
  % q the brightness of each state in each channel and P(tau) = expm(G tau)
  % the transition probabilities of the generator G.  With G = V L inv(V),
  % mode k has the rate r_k = -L(k,k) and a(X,Y,k) = ((p.q^X) V(:,k))
  % (inv(V)(k,:) q^Y); the zero mode is m_X m_Y.  Rates and amplitudes are
  % complex in conjugate pairs where the graph is not reversible (a cycle
  % driven one way) and the correlation oscillates as it decays.  Where
  % the occupancies are not unique everything is NaN.
  n = numel (st.Brightness);
  q = states_brightness (st);
  C = columns (q);
  R = st.Rates + W * st.ExcitedRates;
  exits = sum (R, 2);
  p = states_stationary (R, exits);
  if (isempty (p))
    p = NaN (1, n);
    m = NaN (1, C);
    a = NaN (C, C, n - 1);
    r = NaN (1, n - 1);
    return;
  end
  m = p * q;
  if (n == 1)
    a = zeros (C, C, 0);
    r = zeros (1, 0);
    return;
  end
  [V, L] = eig (R - diag (exits));
  lam = diag (L).';
  if (rcond (V) < 1e-12)
    warning ('velquor:velquor_state_theory:defective', ...
             'velquor_state_theory: the rates are degenerate (equal decays in a chain); the modes are inaccurate');
  end
  [~, zero] = min (abs (lam));
  keep = [1:zero - 1, zero + 1:n];
  [~, order] = sort (real (-lam(keep)));
  keep = keep(order);
  r = -lam(keep);
  left = (p' .* q).' * V(:, keep);   % C x modes
  right = V \ q;                     % n x C, rows are modes
  right = right(keep, :).';          % C x modes
  a = zeros (C, C, numel (keep));
  for k = 1:numel (keep)
    a(:, :, k) = left(:, k) * right(:, k).';
  end
  % A real rate has real amplitudes; keep rounding off the imaginary axis.
  real_mode = abs (imag (r)) <= 1e-12 * abs (r);
  r(real_mode) = real (r(real_mode));
  a(:, :, real_mode) = real (a(:, :, real_mode));
end
