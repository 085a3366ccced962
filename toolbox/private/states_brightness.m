function q = states_brightness (st)
  % The detected brightness at W = 1 of each state (rows) in each channel
  % (columns): one channel without efficiencies, else donor (1-E) B and
  % acceptor E B.
  B = st.Brightness(:);
  if (all (isnan (st.Efficiency)))
    q = B;
  else
    E = st.Efficiency(:);
    q = [(1 - E) .* B, E .* B];
  end
end
