"""Reads back the Photon-HDF5 files of write_cases.m with h5py and checks
every field that the format (version 0.5) makes mandatory, its type and
value, the photons against the times the simulation gave, and each
node's TITLE against the format's table; then reads them with PyTables
as the field's loaders do.

    check_photon_hdf5.py FOLDER    (needs Debian's python3-h5py, python3-tables and numpy)
"""
import glob
import json
import os
import re
import sys
import warnings

import h5py
import numpy as np
import tables

HERE = os.path.dirname(os.path.abspath(__file__))
ORDINALS = ["first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth", "ninth", "tenth"]


def load_table():
    """The format's table as (regex, description) pairs: ?N is an optional
    spot number, !M a channel number."""
    with open(os.path.join(HERE, "photon-hdf5-0.5-fields.json"), encoding="utf-8") as f:
        table = json.load(f)
    rows = []
    for path, (text, _kind) in table.items():
        path = path if path.startswith("/") else "/" + path
        pattern = re.escape(path).replace(r"\?N", r"\d*").replace("!M", r"(\d+)")
        rows.append((re.compile(pattern + "$"), text))
    return rows


def expected_title(rows, path):
    """The description of PATH with the channel number M put in: {NTH} its
    ordinal, {DA} donor or acceptor, {NW} the number; the part between !!
    marks holds for channels 1 and 2 only."""
    for pattern, text in rows:
        m = pattern.match(path)
        if not m:
            continue
        if m.groups():
            n = int(m.group(1))
            text = re.sub(r"!!(.*?)!!", r"\1" if n in (1, 2) else "", text)
            if n in (1, 2):
                text = text.replace("{DA}", ["donor", "acceptor"][n - 1])
            text = text.replace("{NTH}", ORDINALS[n - 1]).replace("{NW}", str(n))
        return text
    return None


TABLE = load_table()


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
        unit, duration, channels, description, kind = expected.read().split("\n")[:5]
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

    # The emitters, where the case has them, in the order of the photons.
    if os.path.exists(os.path.join(folder, f"{name}.mol0.f64")):
        part = array(f, "photon_data/particles", "u")
        assert part.shape == ts.shape
        for c in range(channels):
            mol = np.fromfile(os.path.join(folder, f"{name}.mol{c}.f64"), dtype="<f8")
            order = np.argsort(given[c], kind="stable")
            assert np.array_equal(part[det == c], mol[order]), f"channel {c}: particles differ"
    else:
        assert "photon_data/particles" not in f

    ms = "photon_data/measurement_specs/"
    assert list(array(f, ms + "detectors_specs/spectral_ch1", "iu")) == [0]
    assert text(f[ms + "measurement_type"]) == kind
    if channels == 2:
        assert list(array(f, ms + "detectors_specs/spectral_ch2", "iu")) == [1]
    lasers = check_lasers(f, name, folder, kind, ts, det, channels, unit)

    # Setup: the nine mandatory fields, and the detectors group that a
    # detectors array calls for.
    for field, value in (("num_pixels", channels), ("num_spots", 1), ("num_spectral_ch", channels),
                         ("num_polarization_ch", 1), ("num_split_ch", 1)):
        assert scalar(f, "setup/" + field, "iu") == value, field
    if not lasers:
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

    # The record to run the simulation again: integers as integers.
    # (The cases made by hand have only some of an experiment's fields.)
    v = "user/velquor/"
    assert scalar(f, v + "seed", "i") >= 0
    assert array(f, v + "experiment/species/count", "i").dtype == np.int64
    assert array(f, v + "experiment/species/d", "f").size >= 1
    assert "background" in text(f[v + "particles"])
    if name == "simulated":
        for path in ("experiment/steps", "experiment/bin_steps", "experiment/channels", "options/workers"):
            scalar(f, v + path, "i")
        for path in ("experiment/step", "experiment/radius", "experiment/profile/w0"):
            scalar(f, v + path, "f")
        assert text(f[v + "experiment/profile/kind"]) == "gaussian3d"
        assert text(f[v + "engine"]) and text(f[v + "version"])
    check_titles(f)
    f.close()
    check_pytables(os.path.join(folder, name + ".hdf5"), channels)
    return ts.size


def check_lasers(f, name, folder, kind, ts, det, channels, unit):
    """The fields that the measurement type and the lasers call for: us-ALEX
    its alternation period and the two excitation periods in clock ticks;
    ns-ALEX the repetition rate, the periods in TCSPC bins and nanotimes;
    nanotimes with their specs (unit, bins, range) wherever setup/lifetime
    says so, the nanotimes as given; the detectors' dark counts and
    afterpulsing; the true lifetimes. False for a file of no lasers."""
    ms = "photon_data/measurement_specs/"
    setup = "setup/"
    pulsed = "photon_data/nanotimes" in f
    for field in ("dcr", "afterpulsing"):
        if field in f["setup/detectors"] or name in ("nsalex", "usalex", "lifetime"):
            assert array(f, setup + "detectors/" + field, "f").size == channels, field
    if not pulsed and kind in ("smFRET", "generic"):
        return False
    assert scalar(f, setup + "lifetime", "b") == pulsed
    cw = array(f, setup + "excitation_cw", "b")
    rates = array(f, setup + "laser_repetition_rates", "f")
    alternated = array(f, setup + "excitation_alternated", "b")
    assert cw.size == rates.size == alternated.size
    assert all(cw == (rates == 0)), (cw, rates)
    if kind in ("smFRET-usALEX", "smFRET-nsALEX"):
        assert channels == 2 and cw.size == 2
        assert scalar(f, setup + "modulated_excitation", "b") == True  # noqa: E712
        periods = [array(f, ms + f"alex_excitation_period{m}", "iu") for m in (1, 2)]
        assert all(p.shape == (2,) for p in periods), periods
        assert periods[0][1] == periods[1][0] and periods[0][0] < periods[0][1] < periods[1][1], periods
    if kind == "smFRET-usALEX":
        assert all(alternated)
        period = scalar(f, ms + "alex_period", "iu")
        assert periods[1][1] == period, (periods, period)
        scalar(f, ms + "alex_offset", "iu")
    if kind == "smFRET-nsALEX":
        assert pulsed and not any(alternated)
        rate = scalar(f, ms + "laser_repetition_rate", "f")
        assert all(rates == rate)
        bins = scalar(f, "photon_data/nanotimes_specs/tcspc_num_bins", "iu")
        assert periods[1][1] == bins, (periods, bins)
    if pulsed:
        ns = "photon_data/nanotimes_specs/"
        nt = array(f, "photon_data/nanotimes", "u")
        assert nt.shape == ts.shape
        tcspc = scalar(f, ns + "tcspc_unit", "f")
        bins = scalar(f, ns + "tcspc_num_bins", "iu")
        assert abs(scalar(f, ns + "tcspc_range", "f") - tcspc * bins) <= 1e-12 * tcspc * bins
        assert nt.max(initial=0) < bins
        if "photon_data/measurement_specs/laser_repetition_rate" in f:
            assert abs(tcspc * bins * scalar(f, ms + "laser_repetition_rate", "f") - 1) < 1 / bins
        for c in range(channels):
            given = np.fromfile(os.path.join(folder, f"{name}.nt{c}.f64"), dtype="<f8")
            times = np.fromfile(os.path.join(folder, f"{name}.ch{c}.f64"), dtype="<f8")
            order = np.argsort(np.round(times / unit), kind="stable")
            assert np.allclose(nt[det == c] * tcspc, given[order], rtol=0, atol=1e-3 * tcspc)
        for field in ("tau_donor_only", "tau_fret_donor", "tau_accept_only", "inverse_fret_rate"):
            assert f[ns + "user/" + field].dtype.kind == "f", field
        for field in ("tcspc_units", "tcspc_num_bins"):
            assert array(f, setup + "detectors/" + field, "iuf").size == channels, field
    return True


def check_titles(f):
    """Every group and dataset has its TITLE: the format's description, or
    under /user (and a photon_data group's user groups) a text of our own;
    every scalar dataset FLAVOR 'python'."""
    nodes = [("/", f)]
    f.visititems(lambda name, node: nodes.append(("/" + name, node)))
    for path, node in nodes:
        assert "TITLE" in node.attrs, f"{path}: no TITLE"
        title = text(node.attrs["TITLE"])
        want = expected_title(TABLE, path)
        own = path.split("/")[1:2] == ["user"] or "/user" in path and path.startswith("/photon_data")
        if own:
            assert want is None and title, f"{path}: TITLE {title!r}"
        else:
            assert want is not None, f"{path}: not a field of the format"
            assert title == want, f"{path}: TITLE {title!r}, the table says {want!r}"
        if isinstance(node, h5py.Dataset) and node.shape == ():
            assert text(node.attrs.get("FLAVOR", b"")) == "python", f"{path}: no FLAVOR 'python'"


def check_pytables(path, channels):
    """The reads of the field's PyTables-based loaders: every scalar as a
    Python scalar or bytes, measurement_type decoded, detectors_specs
    present, detectors of one byte for smFRET."""
    with warnings.catch_warnings():
        warnings.simplefilter("error")   # a flavour PyTables cannot give is a warning
        with tables.open_file(path, "r") as h5:
            for node in h5.walk_nodes("/", classname="Leaf"):
                if node.shape == ():
                    value = node.read()
                    assert isinstance(value, (int, float, bytes, bool)), \
                        f"{node._v_pathname}: .read() gave {type(value).__name__}"
            root = h5.root
            ms = root.photon_data.measurement_specs
            kind = ms.measurement_type.read().decode()
            assert kind in (("smFRET", "smFRET-usALEX", "smFRET-nsALEX") if channels == 2 else ("generic",)), kind
            if kind == "smFRET-nsALEX":
                assert isinstance(ms.laser_repetition_rate.read(), float)
                assert isinstance(root.photon_data.nanotimes_specs.tcspc_unit.read(), float)
                assert root.photon_data.nanotimes.read().dtype.kind == "u"
            if kind == "smFRET-usALEX":
                assert isinstance(ms.alex_period.read(), int)
                assert len(ms.alex_excitation_period1.read()) == 2
            h5.get_node("/photon_data/measurement_specs/detectors_specs")
            for field in ("num_spectral_ch", "num_polarization_ch", "num_split_ch", "num_pixels", "num_spots"):
                assert isinstance(getattr(root.setup, field).read(), int), field
            assert isinstance(root.photon_data.timestamps_specs.timestamps_unit.read(), float)
            assert isinstance(root.acquisition_duration.read(), float)
            assert isinstance(root.user.velquor.seed.read(), int)
            for field in ("description",):
                getattr(root, field).read().decode()
            det = root.photon_data.detectors
            if kind.startswith("smFRET"):
                assert det.dtype.itemsize == 1, det.dtype
                assert ms.detectors_specs.spectral_ch1.read().tolist() == [0]
                assert ms.detectors_specs.spectral_ch2.read().tolist() == [1]
            assert root.photon_data.timestamps.read().dtype == np.int64


def main():
    folder = sys.argv[1]
    names = sorted(os.path.basename(p)[:-5] for p in glob.glob(os.path.join(folder, "*.hdf5")))
    assert {"fret", "single", "empty", "simulated", "nsalex", "usalex", "lifetime", "pie_example"} <= set(names), names
    for name in names:
        print(f"{name}: {check(folder, name)} photons, every mandatory field present")


if __name__ == "__main__":
    main()
