#!/usr/bin/python3
"""The simulator benchmark's work as a Python user of the field writes it
in NumPy: each molecule's walk as float32 normal steps summed in chunks,
kept in a box by reflection at its walls, the Gaussian detection profile
at every position, and numpy.random Poisson counts per step, summed over
the molecules. The same sizes as bench/octave/toolbox_bench.m: 10
molecules x 10^6 steps of 4 us, D = 400 um^2/s, a 2 x 2 x 4.5 um box,
w0 = 0.25 um, z0 = 0.75 um, 3e5 counts/s at the centre.

Prints and writes (--json FILE) the median time of the repetitions."""
import argparse
import json
import time

import numpy as np


def simulate(rng, molecules, steps, D=400.0, dt=4e-6, box=(2.0, 2.0, 4.5),
             w0=0.25, z0=0.75, brightness=3e5, chunk=2**17):
    sigma = np.float32(np.sqrt(2 * D * dt))
    size = np.array(box, dtype=np.float32)
    counts = np.zeros(steps, dtype=np.int64)
    for _ in range(molecules):
        free = (rng.random(3, dtype=np.float32) - np.float32(0.5)) * size
        for start in range(0, steps, chunk):
            n = min(chunk, steps - start)
            path = free + np.cumsum(rng.standard_normal((n, 3), dtype=np.float32) * sigma, axis=0)
            free = path[-1]
            # Reflecting walls: fold the free path into [-size/2, size/2].
            path = np.abs(np.mod(path + size / 2, 2 * size) - size)
            path -= size / 2
            x, y, z = path[:, 0], path[:, 1], path[:, 2]
            W = np.exp(np.float32(-2 / w0**2) * (x * x + y * y) + np.float32(-2 / z0**2) * (z * z))
            counts[start:start + n] += rng.poisson(np.float32(brightness * dt) * W)
    return counts


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--molecules", type=int, default=10)
    ap.add_argument("--steps", type=int, default=10**6)
    ap.add_argument("--repetitions", type=int, default=5)
    ap.add_argument("--json")
    a = ap.parse_args()
    simulate(np.random.default_rng(0), 1, 2**17)       # warm-up
    times = []
    for r in range(a.repetitions):
        rng = np.random.default_rng(r + 1)
        t = time.perf_counter()
        counts = simulate(rng, a.molecules, a.steps)
        times.append(time.perf_counter() - t)
    rec = {"molecules": a.molecules, "steps": a.steps, "seconds": float(np.median(times)),
           "repetitions": times, "mean_count": float(counts.mean()), "numpy": np.__version__}
    print("NumPy: %d molecules x %d steps: %.3f s (median of %d), mean count per step %.5f"
          % (a.molecules, a.steps, rec["seconds"], a.repetitions, rec["mean_count"]))
    if a.json:
        with open(a.json, "w") as f:
            json.dump(rec, f)


if __name__ == "__main__":
    main()
