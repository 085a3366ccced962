"""Reads sim.mat, a file of velquor_save in the folder given, with scipy.io.loadmat, as a Python user
would, and checks it against what write_case.m simulated: the record's
values, and the photon times, binned at BinTime, give the counts."""
import os
import sys

import numpy as np
import scipy.io

m = scipy.io.loadmat(os.path.join(sys.argv[1], "sim.mat"), squeeze_me=True, struct_as_record=False)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


counts = m["Counts"]
check(counts.shape == (500, 2), "Counts is %s, not 500 x 2" % (counts.shape,))
check(counts.dtype == np.float64, "Counts is %s" % counts.dtype)
check(counts.sum() > 0, "no photons")
bin_time = float(m["BinTime"])
check(abs(bin_time - 1e-4) < 1e-15, "BinTime %r" % bin_time)
check(int(m["Seed"]) == 17, "Seed %r" % m["Seed"])
check(isinstance(m["Version"], str) and m["Version"], "Version %r" % m["Version"])
ex = m["Experiment"]
check(float(ex.Radius) == 0.8 and float(ex.Length) == 2, "cylinder %r %r" % (ex.Radius, ex.Length))
check(list(np.atleast_1d(ex.Background)) == [1e3, 2e3], "Background %r" % ex.Background)
check(ex.Profile.Kind == "gaussian3d", "profile %r" % ex.Profile.Kind)
check(isinstance(ex.Profile.Eval, str), "the profile's evaluator is not text")
stamps = m["Timestamps"]
check(len(stamps) == 2, "%d channels of timestamps" % len(stamps))
for ch, t in enumerate(stamps):
    t = np.atleast_1d(t).astype(float)
    check(bool(np.all(np.diff(t) >= 0)), "channel %d: times not sorted" % ch)
    binned = np.bincount(np.ceil(t / bin_time - 1e-12).astype(int) - 1, minlength=500)
    check(np.array_equal(binned[:500], counts[:, ch]) and binned.size == 500,
          "channel %d: binned times differ from the counts" % ch)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("MAT file read back with SciPy: %d photons in 2 channels" % counts.sum())
