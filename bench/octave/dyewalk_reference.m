function P = dyewalk_reference(D, R, H, T, dt, p0)
% P = dyewalk_reference(D, R, H, T, dt [, p0])
% The dyewalk walk written in plain Octave, as the benchmarks' reference:
% the same steps and the same re-entry through the surface (U1 picks the
% side wall or a cap by area, U2 the height or the radius, U3 the azimuth),
% in double precision, with rand and randn called directly. The walk is
% vectorised between exits: cumulative sums over a window of steps, the
% first exit in it found with find, a loop only for the re-entries.
  R = double(single(R));
  H = double(single(H));
  h = H / 2;
  R2 = R * R;
  N = round(T / dt);
  sigma = sqrt(2 * D * dt);
  P = sigma * double(randn(3, N, 'single'));
  if nargin < 6
    r = sqrt(rand()) * R;
    phi = 2 * pi * rand();
    p = [r * cos(phi); r * sin(phi); (rand() - 0.5) * H];
  else
    p = double(p0(:));
  end
  k = 1;
  w = 64;
  while k <= N
    last = min(N, k + w - 1);
    seg = cumsum([p, P(:, k:last)], 2);
    seg = seg(:, 2:end);
    out = find(seg(1, :).^2 + seg(2, :).^2 > R2 | abs(seg(3, :)) > h, 1);
    if isempty(out)
      P(:, k:last) = seg;
      p = seg(:, end);
      k = last + 1;
      w = 2 * w;
    else
      j = k + out - 1;
      P(:, k:j-1) = seg(:, 1:out-1);
      u = rand(3, 1);
      t = (H + R) * u(1);
      if t > R
        z = (u(2) - 0.5) * H;
        rho = R;
      else
        z = h * (2 * (2 * t > R) - 1);
        rho = R * sqrt(u(2));
      end
      phi = 2 * pi * u(3);
      p = [rho * cos(phi); rho * sin(phi); z];
      P(:, j) = p;
      k = j + 1;
      w = max(16, 2 * out);
    end
  end
  P = single(P);
end
