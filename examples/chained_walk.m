function [acc, last] = chained_walk (D, R, H, T, dt, chunk, fold, acc, start)
  % CHAINED_WALK  One long dyewalk trajectory, simulated and used in pieces.
  %
  %   [ACC, LAST] = chained_walk (D, R, H, T, DT, CHUNK, FOLD, ACC)
  %   [ACC, LAST] = chained_walk (D, R, H, T, DT, CHUNK, FOLD, ACC, START)
  %
  %   Simulates the round(T/DT) steps of one molecule in the cylinder of
  %   radius R and length H (dyewalk's first five arguments) as successive
  %   dyewalk calls of at most CHUNK steps. The first piece starts at START
  %   (single, three elements, inside the cylinder) or, without START, at a
  %   point that dyewalk draws uniformly in the cylinder. Every later piece
  %   is started from the last stored position of the piece before, so the
  %   pieces join into one walk: the molecule's position at the joint is that
  %   stored position, the next piece's first column is one step on from it.
  %
  %   Each piece P, a 3-by-m single matrix, is handed to ACC = FOLD (ACC, P)
  %   and dropped before the next one is drawn, so the trajectory never takes
  %   more than 12*CHUNK bytes, however long T is. LAST is the final stored
  %   position (3-by-1 single), START again when there are no steps.

  steps = round (T / dt);
  if (nargin < 9)
    start = [];
  end
  last = start;
  done = 0;
  while (done < steps)
    m = min (chunk, steps - done);
    if (isempty (last))
      P = dyewalk (D, R, H, m * dt, dt);
    else
      P = dyewalk (D, R, H, m * dt, dt, last);
    end
    if (size (P, 2) ~= m)
      error ('chained_walk: dyewalk returned %d steps, %d expected', size (P, 2), m);
    end
    last = P(:, end);
    acc = fold (acc, P);
    done = done + m;
  end
end
