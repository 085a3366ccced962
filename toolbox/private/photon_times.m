function [t, place] = photon_times (place, offset, dt, steps)
  % Times (s) of photons in the steps STEPS (a cell of columns of step
  % numbers within a piece that starts after OFFSET steps of DT, one
  % column per channel; or a function that returns such a cell): each at a
  % uniform time within its step, ((j-1) dt, j dt].  The draws, and those
  % of STEPS when it is a function, come from the rand state PLACE, which
  % is returned advanced; the caller's rand state is kept, so that counts
  % drawn from it do not depend on whether times are asked for.
  saved = rand ('state');
  rand ('state', place);
  if (isa (steps, 'function_handle'))
    steps = steps ();
  end
  t = cell (1, numel (steps));
  for c = 1:numel (steps)
    t{c} = (offset + steps{c} - rand (size (steps{c}))) * dt;
  end
  place = rand ('state');
  rand ('state', saved);
end
