"""The simulator benchmark's work (bench/python/numpy_sim.py) as NumPy does
it at its best, in float32 on blocks of steps of all molecules at once:

- normals by Box-Muller on NumPy's SIMD log, sqrt, cos and sin, from
  float32 uniforms (the ziggurat's float32 normals cost three times as
  much);
- the walk's prefix sums within blocks of b steps as one BLAS product per
  axis with a b x b triangle of sigma (over the axis's box period), the
  blocks joined by a short cumsum of their totals;
- the reflecting box as a triangle wave, q - rint(q) on the path in units
  of the box's period, and the Gaussian profile in one exp;
- counts per step as one Poisson draw of the summed rates (a sum of
  independent Poisson counts is Poisson with the summed mean), drawn by
  inversion: one uniform and one exp per step, a short loop for the few
  steps with a photon.

The counts have the same distribution as numpy_sim's; their mean per step
is checked against theory by numpy_bench.py."""
import numpy as np


def prefix_matrix(b, scale):
    """T with T[i, j] = scale for i <= j: rows of b values times T are
    their running sums, times scale."""
    return np.triu(np.full((b, b), scale, dtype=np.float32))


def poisson_by_inversion(rng, lam):
    """Poisson counts of means lam (float64) from one uniform each."""
    u = rng.random(lam.size)
    p = np.exp(-lam)
    counts = np.zeros(lam.size, dtype=np.int64)
    idx = np.flatnonzero(u >= p)
    u, lam, p = u[idx], lam[idx], p[idx]
    cdf = p.copy()
    k = 0
    while idx.size:
        k += 1
        p *= lam / k
        cdf += p
        counts[idx] = k
        # Past the last representable term the cdf stops growing: stop there.
        more = (u >= cdf) & (p > 0)
        idx, u, lam, p, cdf = idx[more], u[more], lam[more], p[more], cdf[more]
    return counts


def simulate(rng, molecules, steps, D=400.0, dt=4e-6, box=(2.0, 2.0, 4.5),
             w0=0.25, z0=0.75, brightness=3e5, chunk=8192, block=16):
    assert chunk % block == 0
    M, n = molecules, chunk
    sigma = np.sqrt(2 * D * dt)
    L = np.array(box, dtype=np.float64)
    # The path in units of its period 2L per axis, shifted by a quarter
    # period: q = p / 2L - 1/4. The box's reflections fold p into
    # [-L/2, L/2] as c = 2L (1/4 - |q - rint(q)|), so the profile's
    # exponent is -8 L^2 / w^2 (|q - rint(q)| - 1/4)^2 per axis.
    T = [prefix_matrix(block, sigma / (2 * L[a])) for a in range(3)]
    alpha = 8 * L**2 / np.array([w0, w0, z0])**2
    scale = np.float32(np.sqrt(alpha / alpha[2]))  # x, y relative to z
    start = (rng.random((3, M)) - 0.5) / 2 - 0.25  # uniform in the box

    u1 = np.empty(3 * M * n // 2, dtype=np.float32)
    u2 = np.empty_like(u1)
    g = np.empty((3, M, n), dtype=np.float32)
    q = np.empty_like(g)
    r = np.empty_like(g)
    offsets = np.empty((3, M, n // block), dtype=np.float32)
    gflat = g.reshape(-1)
    half = u1.size
    counts = np.zeros(steps, dtype=np.int64)
    two_pi = np.float32(2 * np.pi)
    for first in range(0, steps, n):
        # Normals: r (cos, sin) of 2 pi u2, r = sqrt(-2 ln(1 - u1)).
        rng.random(out=u1, dtype=np.float32)
        rng.random(out=u2, dtype=np.float32)
        np.subtract(np.float32(1), u1, out=u1)
        np.log(u1, out=u1)
        np.multiply(u1, np.float32(-2), out=u1)
        np.sqrt(u1, out=u1)
        np.multiply(u2, two_pi, out=u2)
        np.cos(u2, out=gflat[:half])
        np.sin(u2, out=gflat[half:])
        np.multiply(gflat[:half], u1, out=gflat[:half])
        np.multiply(gflat[half:], u1, out=gflat[half:])
        # Prefix sums: within blocks by the product, then the blocks' offsets.
        for a in range(3):
            np.matmul(g[a].reshape(-1, block), T[a], out=q[a].reshape(-1, block))
        qb = q.reshape(3, M, n // block, block)
        offsets[:, :, 0] = start
        offsets[:, :, 1:] = qb[:, :, :-1, -1]
        np.cumsum(offsets, axis=2, out=offsets)
        qb += offsets[:, :, :, None]
        # The next chunk starts from the last position, in its first period.
        start = q[:, :, -1].astype(np.float64)
        start -= np.rint(start)
        # Box and profile: |q - rint(q)| - 1/4, squared, weighted per axis.
        np.rint(q, out=r)
        np.subtract(q, r, out=q)
        np.abs(q, out=q)
        np.subtract(q, np.float32(0.25), out=q)
        np.multiply(q[:2], scale[:2, None, None], out=q[:2])
        np.square(q, out=q)
        e = q[0]
        np.add(e, q[1], out=e)
        np.add(e, q[2], out=e)
        np.multiply(e, np.float32(-alpha[2]), out=e)
        np.exp(e, out=e)
        rate = e.sum(axis=0, dtype=np.float64)
        rate *= brightness * dt
        m = min(n, steps - first)
        counts[first:first + m] = poisson_by_inversion(rng, rate[:m])
    return counts
