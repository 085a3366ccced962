#!/usr/bin/python3
"""The simulator benchmark's work in NumPy, both ways side by side: the
pipeline a Python user writes (numpy_sim.py) and the tuned one
(tuned_sim.py). 10 molecules x 10^6 steps of 4 us, counts per step, the 3D
Gaussian profile (w0 = 0.25 um, z0 = 0.75 um), D = 400 um^2/s, 3e5
counts/s at the centre, in the 2 x 2 x 4.5 um box with reflecting walls.

The pipelines alternate, repetitions times each, after one warm-up run
each; BLAS runs on one thread. Prints one line per pipeline,

  numpy NAME: X ns per molecule-step, Y molecule-steps/s, Z photons/s

(photons per second of wall time) and writes the records to --json FILE:
{"numpy", "blas", "molecules", "steps", "cpus", "theory_mean_count", "pipelines":
[{"name", "seconds" (median), "repetitions", "ns_per_molecule_step",
"molecule_steps_per_second", "photons_per_second", "mean_count"}, ...]}."""
import argparse
import json
import os
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import numpy_sim  # noqa: E402
import tuned_sim  # noqa: E402

try:
    import threadpoolctl
except ImportError:  # then OPENBLAS_NUM_THREADS=1 must be set by the caller
    threadpoolctl = None

PIPELINES = {"user": numpy_sim.simulate, "tuned": tuned_sim.simulate}


def blas_description():
    if threadpoolctl is None:
        return "unknown (no threadpoolctl)"
    return "; ".join("%s %s %s, threads: %s" % (i.get("internal_api"), i.get("version"),
                                               i.get("architecture"), i.get("num_threads"))
                     for i in threadpoolctl.threadpool_info() if i.get("user_api") == "blas")


def check_blas_prefix_sums():
    """The tuned pipeline's product against cumsum: some OpenBLAS builds
    compute wrong results on processors newer than themselves."""
    rng = np.random.default_rng(0)
    x = rng.standard_normal((1000, 16), dtype=np.float32)
    got = x @ tuned_sim.prefix_matrix(16, 1.0)
    want = np.cumsum(x.astype(np.float64), axis=1)
    if not np.allclose(got, want, rtol=0, atol=1e-4):
        sys.exit("numpy_bench: this BLAS (%s) gets block prefix sums wrong" % blas_description())


def theory_mean_count(molecules, box=(2.0, 2.0, 4.5), w0=0.25, z0=0.75, brightness=3e5, dt=4e-6):
    """Molecules uniform in the box: B dt times the profile's integral over
    the box volume, per molecule (the profile is below 1e-8 at the walls)."""
    return molecules * brightness * dt * (np.pi / 2) ** 1.5 * w0 ** 2 * z0 / np.prod(box)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--molecules", type=int, default=10)
    ap.add_argument("--steps", type=int, default=10**6)
    ap.add_argument("--repetitions", type=int, default=5)
    ap.add_argument("--pipelines", default="user,tuned")
    ap.add_argument("--json")
    ap.add_argument("--markdown", help="also a table of the figures, to FILE")
    ap.add_argument("--host-randn", help="the JSON of bench/octave/host_randn_bench.m, for the table")
    a = ap.parse_args()
    names = a.pipelines.split(",")
    if threadpoolctl is not None:
        threadpoolctl.threadpool_limits(1)
    check_blas_prefix_sums()
    for name in names:
        PIPELINES[name](np.random.default_rng(0), a.molecules, 2**16)  # warm-up
    times = {name: [] for name in names}
    photons = {name: 0 for name in names}
    for r in range(a.repetitions):
        for name in names:
            rng = np.random.default_rng(r + 1)
            t = time.perf_counter()
            counts = PIPELINES[name](rng, a.molecules, a.steps)
            times[name].append(time.perf_counter() - t)
            photons[name] += int(counts.sum())
    work = a.molecules * a.steps
    rec = {"numpy": np.__version__, "blas": blas_description(), "molecules": a.molecules,
           "steps": a.steps, "cpus": ",".join(map(str, sorted(os.sched_getaffinity(0)))),
           "theory_mean_count": theory_mean_count(a.molecules), "pipelines": []}
    for name in names:
        seconds = float(np.median(times[name]))
        p = {"name": name, "seconds": seconds, "repetitions": times[name],
             "ns_per_molecule_step": seconds / work * 1e9,
             "molecule_steps_per_second": work / seconds,
             "photons_per_second": photons[name] / sum(times[name]),
             "mean_count": photons[name] / (a.steps * a.repetitions)}
        rec["pipelines"].append(p)
        print("numpy %s: %.1f ns per molecule-step, %.3g molecule-steps/s, %.3g photons/s "
              "(mean count per step %.4f, theory %.4f)"
              % (name, p["ns_per_molecule_step"], p["molecule_steps_per_second"],
                 p["photons_per_second"], p["mean_count"], rec["theory_mean_count"]))
    print("numpy %s, BLAS %s, median of %d runs of %d molecules x %d steps"
          % (np.__version__, rec["blas"], a.repetitions, a.molecules, a.steps))
    if a.json:
        with open(a.json, "w") as f:
            json.dump(rec, f, indent=1)
    if a.markdown:
        with open(a.markdown, "w") as f:
            f.write(markdown(rec, a.host_randn))


def markdown(rec, host_randn):
    what = {"user": "the pipeline a Python user writes (numpy_sim.py)",
            "tuned": "the tuned pipeline (tuned_sim.py)"}
    rows = ["| NumPy %s, %s | %.1f ns per molecule-step (%.3g molecule-steps/s, %.3g photons/s) |"
            % (rec["numpy"], what[p["name"]], p["ns_per_molecule_step"], p["molecule_steps_per_second"],
               p["photons_per_second"]) for p in rec["pipelines"]]
    if host_randn:
        with open(host_randn) as f:
            h = json.load(f)
        rows.append("| the host's randn(3,N,'single') alone (Octave %s) | %.1f ns per molecule-step |"
                    % (h["octave"], h["ns_per_molecule_step"]))
    return ("NumPy side by side (%d molecules x %d steps, on CPU %s; BLAS: %s):\n\n"
            "| measurement | value |\n|---|---|\n%s\n"
            % (rec["molecules"], rec["steps"], rec["cpus"], rec["blas"], "\n".join(rows)))


if __name__ == "__main__":
    main()
