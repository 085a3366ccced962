function [graphs, which] = state_graphs (ex)
  % The states of the experiment's species for photonsim: GRAPHS a cell of
  % [K Kx B E D start] (n x 2n+4, rates in 1/s; E 0 where there is one
  % channel or no efficiency), WHICH per species its graph's number (0:
  % none).
  graphs = {};
  which = zeros (1, numel (ex.Species));
  if (~ isfield (ex.Species, 'States'))
    return;
  end
  for s = 1:numel (ex.Species)
    st = ex.Species(s).States;
    if (isempty (st))
      continue;
    end
    E = st.Efficiency;
    if (ex.Channels == 1 || all (isnan (E)))
      E = zeros (size (E));
    end
    graphs{end+1} = [st.Rates, st.ExcitedRates, st.Brightness(:), E(:), st.D(:), st.Start(:)];
    which(s) = numel (graphs);
  end
end
