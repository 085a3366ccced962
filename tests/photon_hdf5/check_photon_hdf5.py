"""Reads back the Photon-HDF5 files of write_cases.m with h5py and checks
every field that the format (version 0.5) makes mandatory, its type and
value, and the photons against the times the simulation gave.

    check_photon_hdf5.py FOLDER    (needs Debian's python3-h5py and numpy)
"""
import glob
import os
import re
import sys

import h5py
import numpy as np


def text(value):
    """A string dataset or attribute as str (h5py gives bytes for fixed-length strings)."""
    if isinstance(value, h5py.Dataset):
        assert value.shape == (), f"{value.name}: a string is a scalar, not {value.shape}"
        value = value[()]
    if isinstance(value, np.ndarray):
        value = value.item()
    assert isinstance(value, (bytes, str)), f"not a string: {value!r}"
    return value.decode("utf-8") if isinstance(value, bytes) else value


def scalar(f, path, kind):
    d = f[path]
    assert isinstance(d, h5py.Dataset) and d.shape == (), f"{path}: a scalar expected, got {d.shape}"
    assert d.dtype.kind in kind, f"{path}: dtype {d.dtype}, kind {kind} expected"
    return d[()]


def array(f, path, kind):
    d = f[path]
    assert isinstance(d, h5py.Dataset) and d.ndim == 1, f"{path}: a 1-D array expected, got {d.shape}"
    assert d.dtype.kind in kind, f"{path}: dtype {d.dtype}, kind {kind} expected"
    return d[()]


def check(folder, name):
    with open(os.path.join(folder, name + ".txt"), encoding="utf-8") as expected:
        unit, duration, channels, description = expected.read().split("\n")[:4]
    unit, duration, channels = float(unit), float(duration), int(channels)
    given = [np.fromfile(os.path.join(folder, f"{name}.ch{c}.f64"), dtype="<f8") for c in range(channels)]

    f = h5py.File(os.path.join(folder, name + ".hdf5"), "r")
    # Root: the format's attributes and the two mandatory fields.
    assert text(f.attrs["format_name"]) == "Photon-HDF5"
    assert text(f.attrs["format_version"]) == "0.5"
    got = text(f["description"])
    assert got if description == "-" else got == description, f"description {got!r}"
    assert scalar(f, "acquisition_duration", "f") == duration

    # Photons: int64 sorted ticks, their unit, one detector each.
    ts = array(f, "photon_data/timestamps", "i")
    assert ts.dtype == np.int64, ts.dtype
    assert np.all(np.diff(ts) >= 0), "timestamps not sorted"
    assert scalar(f, "photon_data/timestamps_specs/timestamps_unit", "f") == unit
    det = array(f, "photon_data/detectors", "u")
    assert det.shape == ts.shape
    assert set(np.unique(det)) <= set(range(channels)), np.unique(det)
    for c in range(channels):
        mine = ts[det == c]
        assert mine.size == given[c].size, f"channel {c}: {mine.size} photons, {given[c].size} given"
        err = np.abs(mine * unit - np.sort(given[c]))
        assert err.size == 0 or err.max() <= 0.5 * unit * (1 + 1e-6), f"channel {c}: off by {err.max()} s"
    # Photons of one tick keep the order donor, acceptor.
    same = np.flatnonzero(np.diff(ts) == 0)
    assert np.all(det[same] <= det[same + 1])

    ms = "photon_data/measurement_specs/"
    if channels == 2:
        assert text(f[ms + "measurement_type"]) == "smFRET"
        assert list(array(f, ms + "detectors_specs/spectral_ch1", "iu")) == [0]
        assert list(array(f, ms + "detectors_specs/spectral_ch2", "iu")) == [1]
    else:
        assert text(f[ms + "measurement_type"]) == "generic"

    # Setup: the nine mandatory fields, and the detectors group that a
    # detectors array calls for.
    for field, value in (("num_pixels", channels), ("num_spots", 1), ("num_spectral_ch", channels),
                         ("num_polarization_ch", 1), ("num_split_ch", 1)):
        assert scalar(f, "setup/" + field, "iu") == value, field
    for field in ("modulated_excitation", "lifetime"):
        assert scalar(f, "setup/" + field, "b") == False, field  # noqa: E712 (numpy bool)
    assert list(array(f, "setup/excitation_alternated", "b")) == [False]
    assert list(array(f, "setup/excitation_cw", "b")) == [True]
    assert list(array(f, "setup/detectors/id", "iu")) == list(range(channels))
    assert list(array(f, "setup/detectors/counts", "iu")) == [g.size for g in given]

    # Identity and provenance.
    assert re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d", text(f["identity/creation_time"]))
    assert text(f["identity/format_name"]) == "Photon-HDF5"
    assert text(f["identity/format_version"]) == "0.5"
    assert text(f["identity/format_url"]).startswith("http")
    assert text(f["identity/software"]).startswith("Velquor")
    assert text(f["identity/software_version"])
    assert text(f["identity/filename"]) == name + ".hdf5"
    assert text(f["provenance/software"]).startswith("Velquor")
    assert re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d", text(f["provenance/creation_time"]))
    f.close()
    return ts.size


def main():
    folder = sys.argv[1]
    names = sorted(os.path.basename(p)[:-5] for p in glob.glob(os.path.join(folder, "*.hdf5")))
    assert {"fret", "single", "empty"} <= set(names), names
    for name in names:
        print(f"{name}: {check(folder, name)} photons, every mandatory field present")


if __name__ == "__main__":
    main()
