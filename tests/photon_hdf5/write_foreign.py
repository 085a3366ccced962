"""Writes Photon-HDF5 files as other tools do, independently of the
toolbox's writer, following the format's documentation: with h5py
(variable-length strings, compressed arrays) or with PyTables (titled
arrays of the python flavour, booleans as bit fields). Beside each file,
<case>.json says what the reader must give: the photon times of each
channel in seconds, and the rest; or, for the malformed files, the
identifier of the error.

    write_foreign.py FOLDER    (needs Debian's python3-h5py, python3-tables and numpy)
"""
import json
import os
import shutil
import sys

import h5py
import numpy as np
import tables

UNIT = 12.5e-9


def photons(rng, n, pixels, span):
    """Sorted int64 ticks over SPAN seconds and a pixel of PIXELS for each."""
    ticks = np.sort(rng.integers(0, int(span / UNIT), n)).astype(np.int64)
    det = rng.choice(np.array(pixels, dtype=np.uint8), n)
    return ticks, det


def expect(folder, name, **what):
    with open(os.path.join(folder, name + ".json"), "w", encoding="utf-8") as f:
        json.dump(what, f)


def by_channel(values, det, channels, scale):
    return [(values[np.isin(det, ch)].astype(np.float64) * scale).tolist() for ch in channels]


def h5py_common(f, version, kind, duration, num_spectral=2):
    """Root attributes, description, duration, setup and identity, as h5py
    writes Python values: variable-length UTF-8 strings."""
    f.attrs["format_name"] = "Photon-HDF5"
    f.attrs["format_version"] = version
    f["description"] = f"A {kind} measurement written with h5py"
    f["acquisition_duration"] = duration
    s = f.create_group("setup")
    s["num_pixels"] = 3
    s["num_spots"] = 1
    s["num_spectral_ch"] = num_spectral
    s["num_polarization_ch"] = 1
    s["num_split_ch"] = 1
    s["modulated_excitation"] = kind != "smFRET"
    s["lifetime"] = "nsALEX" in kind
    s["excitation_alternated"] = np.array([kind != "smFRET", kind != "smFRET"])
    s["excitation_wavelengths"] = np.array([532e-9, 635e-9])
    i = f.create_group("identity")
    i["author"] = "A. Measurer"
    i["software"] = "an acquisition program"


def smfret(folder, rng):
    """smFRET, version 0.5: donor on pixel 4, acceptor on pixel 6, markers
    (pixel 9) in no channel; timestamps compressed in chunks."""
    ticks, det = photons(rng, 30000, [4, 6, 6, 9], 3.0)
    with h5py.File(os.path.join(folder, "smfret.hdf5"), "w") as f:
        h5py_common(f, "0.5", "smFRET", 3.0)
        pd = f.create_group("photon_data")
        pd.create_dataset("timestamps", data=ticks, chunks=(4096,), compression="gzip", shuffle=True)
        pd["detectors"] = det
        pd["timestamps_specs/timestamps_unit"] = UNIT
        ms = pd.create_group("measurement_specs")
        ms["measurement_type"] = "smFRET"
        ms["detectors_specs/spectral_ch1"] = np.array([4], dtype=np.uint8)
        ms["detectors_specs/spectral_ch2"] = np.array([6], dtype=np.uint8)
    expect(folder, "smfret", type="smFRET", version="0.5", unit=UNIT, duration=3.0,
           timestamps=by_channel(ticks, det, [[4], [6]], UNIT))


def usalex(folder, rng):
    """smFRET-usALEX, version 0.4, written with PyTables: alternation period
    and excitation periods in clock ticks."""
    ticks, det = photons(rng, 20000, [0, 1], 2.0)
    period, offset = 4000, 700
    name = os.path.join(folder, "usalex.hdf5")
    with tables.open_file(name, "w", title="A file format for photon-counting detector based "
                          "single-molecule spectroscopy experiments.") as h5:
        h5.root._v_attrs.format_name = b"Photon-HDF5"
        h5.root._v_attrs.format_version = b"0.4"
        h5.create_array("/", "description", obj=b"A us-ALEX measurement written with PyTables")
        h5.create_array("/", "acquisition_duration", obj=2.0)
        pd = h5.create_group("/", "photon_data")
        h5.create_array(pd, "timestamps", obj=ticks)
        h5.create_array(pd, "detectors", obj=det)
        h5.create_array(h5.create_group(pd, "timestamps_specs"), "timestamps_unit", obj=UNIT)
        ms = h5.create_group(pd, "measurement_specs")
        h5.create_array(ms, "measurement_type", obj=b"smFRET-usALEX")
        h5.create_array(ms, "alex_period", obj=period)
        h5.create_array(ms, "alex_offset", obj=offset)
        h5.create_array(ms, "alex_excitation_period1", obj=np.array([2180, 3900], dtype=np.int64))
        h5.create_array(ms, "alex_excitation_period2", obj=np.array([200, 1800], dtype=np.int64))
        ds = h5.create_group(ms, "detectors_specs")
        h5.create_array(ds, "spectral_ch1", obj=np.array([0], dtype=np.uint8))
        h5.create_array(ds, "spectral_ch2", obj=np.array([1], dtype=np.uint8))
        s = h5.create_group("/", "setup")
        for field, value in (("num_pixels", 2), ("num_spots", 1), ("num_spectral_ch", 2),
                             ("num_polarization_ch", 1), ("num_split_ch", 1),
                             ("modulated_excitation", True), ("lifetime", False)):
            h5.create_array(s, field, obj=value)
        h5.create_array(s, "excitation_alternated", obj=[True, True])
        h5.create_array(h5.create_group("/", "identity"), "software", obj=b"an acquisition program")
    expect(folder, "usalex", type="smFRET-usALEX", version="0.4", unit=UNIT, duration=2.0,
           timestamps=by_channel(ticks, det, [[0], [1]], UNIT),
           alex_period=period * UNIT, alex_offset=offset * UNIT,
           periods=[[2180 * UNIT, 3900 * UNIT], [200 * UNIT, 1800 * UNIT]],
           alternated=[True, True])


def nsalex(folder, rng):
    """smFRET-nsALEX, version 0.5: nanotimes in TCSPC bins, the excitation
    periods in bins too; the acceptor's pixel (0) below the donor's (2)."""
    ticks, det = photons(rng, 25000, [2, 0], 1.5)
    bins, tcspc = 4096, 16e-12
    nano = rng.integers(0, bins, ticks.size).astype(np.uint16)
    with h5py.File(os.path.join(folder, "nsalex.hdf5"), "w") as f:
        h5py_common(f, "0.5", "smFRET-nsALEX", 1.5)
        pd = f.create_group("photon_data")
        pd["timestamps"] = ticks
        pd["detectors"] = det
        pd["nanotimes"] = nano
        pd["timestamps_specs/timestamps_unit"] = UNIT
        pd["nanotimes_specs/tcspc_unit"] = tcspc
        pd["nanotimes_specs/tcspc_num_bins"] = bins
        pd["nanotimes_specs/tcspc_range"] = bins * tcspc
        ms = pd.create_group("measurement_specs")
        ms["measurement_type"] = np.bytes_("smFRET-nsALEX")     # a fixed-length string
        ms["laser_repetition_rate"] = 40e6
        ms["alex_excitation_period1"] = np.array([10, 1500], dtype=np.int64)
        ms["alex_excitation_period2"] = np.array([2100, 3800], dtype=np.int64)
        ms["detectors_specs/spectral_ch1"] = np.array([2], dtype=np.uint8)
        ms["detectors_specs/spectral_ch2"] = np.array([0], dtype=np.uint8)
    expect(folder, "nsalex", type="smFRET-nsALEX", version="0.5", unit=UNIT, duration=1.5,
           timestamps=by_channel(ticks, det, [[2], [0]], UNIT),
           nanotimes=by_channel(nano, det, [[2], [0]], tcspc), tcspc_unit=tcspc, tcspc_bins=bins,
           rate=40e6, periods=[[10 * tcspc, 1500 * tcspc], [2100 * tcspc, 3800 * tcspc]])


def generic03(folder, rng):
    """A generic measurement of version 0.3 with one detector, no detectors
    array and no duration: one channel, the duration from the last photon."""
    ticks, _ = photons(rng, 5000, [0], 1.0)
    with h5py.File(os.path.join(folder, "generic03.hdf5"), "w") as f:
        f.attrs["format_name"] = np.bytes_("Photon-HDF5")
        f.attrs["format_version"] = np.bytes_("0.3")
        f["photon_data/timestamps"] = ticks
        f["photon_data/timestamps_specs/timestamps_unit"] = UNIT
        f["photon_data/measurement_specs/measurement_type"] = "generic"
    expect(folder, "generic03", type="generic", version="0.3", unit=UNIT,
           duration=float(ticks[-1]) * UNIT, timestamps=[(ticks * UNIT).tolist()])


def minimal(name, version="0.5", kind="smFRET"):
    """A small valid smFRET file, to be spoilt by the malformed cases."""
    f = h5py.File(name, "w")
    h5py_common(f, version, kind, 1.0)
    pd = f.create_group("photon_data")
    pd["timestamps"] = np.arange(0, 1000, 10, dtype=np.int64)
    pd["detectors"] = np.tile(np.array([0, 1], dtype=np.uint8), 50)
    pd["timestamps_specs/timestamps_unit"] = UNIT
    ms = pd.create_group("measurement_specs")
    ms["measurement_type"] = kind
    ms["detectors_specs/spectral_ch1"] = np.array([0], dtype=np.uint8)
    ms["detectors_specs/spectral_ch2"] = np.array([1], dtype=np.uint8)
    return f


def malformed(folder):
    """Files the reader must refuse, with the last part of the identifier."""
    cases = {}

    def spoil(name, ident, change, **kw):
        path = os.path.join(folder, name + ".hdf5")
        with minimal(path, **kw) as f:
            change(f)
        cases[name] = ident

    with open(os.path.join(folder, "not_hdf5.hdf5"), "w") as f:
        f.write("timestamps, detectors\n1, 0\n")
    cases["not_hdf5"] = "hdf5"
    with h5py.File(os.path.join(folder, "plain_hdf5.hdf5"), "w") as f:
        f["x"] = np.arange(3)
    cases["plain_hdf5"] = "format"
    spoil("version", "format", lambda f: f.attrs.modify("format_version", "0.9"))
    spoil("two_spots", "format", lambda f: f.copy("photon_data", "photon_data1"))
    spoil("no_timestamps", "malformed", lambda f: f.__delitem__("photon_data/timestamps"))
    spoil("no_unit", "malformed", lambda f: f.__delitem__("photon_data/timestamps_specs/timestamps_unit"))
    spoil("no_duration", "malformed", lambda f: f.__delitem__("acquisition_duration"))
    spoil("no_type", "malformed", lambda f: f.__delitem__("photon_data/measurement_specs/measurement_type"))
    spoil("no_acceptor", "malformed",
          lambda f: f.__delitem__("photon_data/measurement_specs/detectors_specs/spectral_ch2"))

    def replace(path, value):
        def change(f):
            del f[path]
            f[path] = value
        return change

    spoil("float_timestamps", "malformed", replace("photon_data/timestamps", np.arange(100.0)))
    spoil("text_unit", "malformed", replace("photon_data/timestamps_specs/timestamps_unit", "12.5 ns"))
    spoil("zero_unit", "malformed", replace("photon_data/timestamps_specs/timestamps_unit", 0.0))
    spoil("lengths", "malformed", replace("photon_data/detectors", np.zeros(99, dtype=np.uint8)))
    spoil("unsorted", "malformed", replace("photon_data/timestamps", np.arange(100, 0, -1, dtype=np.int64)))
    spoil("unsorted_unsigned", "malformed",
          replace("photon_data/timestamps", np.arange(100, 0, -1).astype(np.uint64)))
    spoil("nanotimes_lengths", "malformed", lambda f: (
        f.__setitem__("photon_data/nanotimes", np.zeros(50, dtype=np.uint16)),
        f.__setitem__("photon_data/nanotimes_specs/tcspc_unit", 16e-12)))
    spoil("alex_no_periods", "malformed", lambda f: None, kind="smFRET-usALEX")

    # Sizes beyond what the file holds: an array of 2^34 timestamps (128 GB)
    # never written, and one whose data lies in another file.
    def claimed(f):
        del f["photon_data/timestamps"]
        f["photon_data"].create_dataset("timestamps", shape=(2 ** 34,), dtype=np.int64, chunks=(65536,))
        del f["photon_data/detectors"]
        f["photon_data"].create_dataset("detectors", shape=(2 ** 34,), dtype=np.uint8, chunks=(65536,))
    spoil("claimed", "malformed", claimed)
    outside = os.path.join(folder, "outside.bin")
    np.arange(100, dtype="<i8").tofile(outside)

    def external(f):
        del f["photon_data/timestamps"]
        f["photon_data"].create_dataset("timestamps", shape=(100,), dtype="<i8",
                                        external=[(outside, 0, 800)])
    spoil("external", "malformed", external)

    # A valid file cut short, as an interrupted copy leaves it.
    whole = os.path.join(folder, "smfret.hdf5")
    cut = os.path.join(folder, "truncated.hdf5")
    shutil.copyfile(whole, cut)
    with open(cut, "r+b") as f:
        f.truncate(os.path.getsize(whole) * 6 // 10)
    cases["truncated"] = "malformed"
    with open(os.path.join(folder, "malformed.json"), "w", encoding="utf-8") as f:
        json.dump(cases, f)


def main():
    folder = sys.argv[1]
    rng = np.random.default_rng(20)
    smfret(folder, rng)
    usalex(folder, rng)
    nsalex(folder, rng)
    generic03(folder, rng)
    malformed(folder)


if __name__ == "__main__":
    main()
