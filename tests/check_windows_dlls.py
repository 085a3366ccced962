#!/usr/bin/python3
"""Reads built Windows deliverables and compares what the host's loader sees
with what they must carry: the file format and machine of their kind (a
32-bit .dll or a 64-bit .mexw64); one export, the entry point under that
kind's name; the host operations imported by name, mx* from libmx.dll and
mex* from libmex.dll, and nothing else but Windows' own DLLs; on x64, unwind
data covering the entry point, so that an error the host raises as an
exception can pass through it; the MEX-version string table; every field of
the version resource.

    check_windows_dlls.py path/dyewalk.dll path/poisdraw.dll path/mtcorrelate.dll path/photonsim.dll
    check_windows_dlls.py path/dyewalk.mexw64 path/poisdraw.mexw64 path/mtcorrelate.mexw64 path/photonsim.mexw64
"""
import os
import struct
import sys

import pefile

COMPANY = "Velquor simulator developers"
COMMON_STRINGS = {
    "Comments": "MEX-function for MATLAB 6.0 or newer.",
    "CompanyName": COMPANY,
    "LegalCopyright": "Copyright (C) 2026 " + COMPANY,
    "LegalTrademarks": "Velquor is a name of the " + COMPANY,
    "ProductName": "Velquor simulator",
    "ProductVersion": "1.0.0.24",
}

# The host operations each deliverable calls (its gateway and the sampling
# library), by the host library that provides them.
SAMPLING_MX = {"mxCreateDoubleMatrix", "mxCreateString", "mxGetData", "mxDestroyArray",
               "mxIsSingle", "mxIsComplex", "mxGetNumberOfElements"}
SAMPLING_MEX = {"mexCallMATLAB", "mexMakeArrayPersistent", "mexAtExit", "mexErrMsgTxt"}

# Each kind of file: the machine, the optional header's magic (PE32 or PE32+)
# and the entry point's exported name (32-bit C names carry an underscore).
KINDS = {
    ".dll": {"machine": "IMAGE_FILE_MACHINE_I386", "magic": 0x10B, "entry": "_mexFunction"},
    ".mexw64": {"machine": "IMAGE_FILE_MACHINE_AMD64", "magic": 0x20B, "entry": "mexFunction"},
}

EXPECTED = {
    "dyewalk": {
        "file_version": (1, 0, 0, 36),
        "strings": dict(COMMON_STRINGS,
                        FileDescription="Single molecule trajectory (free Brownian diffusion)",
                        FileVersion="1.0.0.36", InternalName="dyewalk"),
        # The dimensions check randn's trajectory matrix.
        "libmx.dll": SAMPLING_MX | {"mxIsDouble", "mxGetScalar", "mxCreateDoubleMatrix_730",
                                    "mxGetNumberOfDimensions_730", "mxGetDimensions_730"},
        "libmex.dll": SAMPLING_MEX | {"mexPrintf"},
    },
    "poisdraw": {
        "file_version": (1, 0, 0, 22),
        "strings": dict(COMMON_STRINGS,
                        FileDescription="Random numbers from approximate Poisson distribution",
                        FileVersion="1.0.0.22", InternalName="poisdraw"),
        "libmx.dll": SAMPLING_MX | {"mxGetNumberOfDimensions_730", "mxGetDimensions_730",
                                    "mxCreateNumericArray_730"},
        "libmex.dll": SAMPLING_MEX,
    },
    # The correlator takes no random numbers: no sampling library. It reads
    # velquor_correlate's options (a cell of pairs, or a struct) and traces
    # of any numeric class itself.
    "mtcorrelate": {
        "file_version": (1, 0, 0, 1),
        "strings": dict(COMMON_STRINGS,
                        FileDescription="Sums of a multiple-tau correlation",
                        FileVersion="1.0.0.1", InternalName="mtcorrelate"),
        "libmx.dll": {"mxIsDouble", "mxIsComplex", "mxIsSparse", "mxGetNumberOfDimensions_730",
                      "mxGetM", "mxGetN", "mxGetNumberOfElements", "mxGetData",
                      "mxCreateDoubleMatrix_730", "mxIsCell", "mxGetCell_730", "mxIsChar",
                      "mxArrayToString", "mxFree", "mxIsStruct", "mxGetNumberOfFields",
                      "mxGetFieldNameByNumber", "mxGetFieldByNumber_730", "mxIsNumeric",
                      "mxIsLogical", "mxGetScalar", "mxGetClassID"},
        "libmex.dll": {"mexErrMsgIdAndTxt"},
    },
    # The native engine: its own generator, threads and working memory
    # (mxIsChar: the detection call's text).
    "photonsim": {
        "file_version": (1, 0, 0, 1),
        "strings": dict(COMMON_STRINGS,
                        FileDescription="The native photon engine of the simulator",
                        FileVersion="1.0.0.1", InternalName="photonsim"),
        "libmx.dll": {"mxIsDouble", "mxIsComplex", "mxGetNumberOfDimensions_730", "mxGetDimensions_730",
                      "mxGetNumberOfElements", "mxGetData", "mxCreateDoubleMatrix_730", "mxIsChar",
                      "mxIsCell", "mxGetCell_730", "mxGetM"},
        "libmex.dll": {"mexErrMsgTxt", "mexAtExit"},
    },
}
PRODUCT_VERSION = (1, 0, 0, 24)
MEX_VERSION_STRINGS = {100: "MATLAB R11 native", 101: "not inlined"}
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll"}  # ship with every Windows

VS_FFI_SIGNATURE = 0xFEEF04BD
VS_FFI_STRUCVERSION = 0x00010000
VS_FFI_FILEFLAGSMASK = 0x3F
VOS__WINDOWS32 = 0x4
VFT_DLL = 0x2
LANG_EN_US = 0x0409
RT_STRING = pefile.RESOURCE_TYPE["RT_STRING"]
RT_VERSION = pefile.RESOURCE_TYPE["RT_VERSION"]


class Report:
    def __init__(self, name):
        self.name = name
        self.faults = []

    def expect(self, cond, what):
        if not cond:
            self.faults.append(what)
        return cond

    def equal(self, got, want, what):
        return self.expect(got == want, "%s: got %r, want %r" % (what, got, want))


def check_headers(pe, r, kind):
    r.equal(pe.FILE_HEADER.Machine, pefile.MACHINE_TYPE[kind["machine"]], "machine")
    r.expect(pe.FILE_HEADER.Characteristics & 0x2000, "not marked as a DLL")
    r.equal(pe.OPTIONAL_HEADER.Magic, kind["magic"], "optional header's magic")


def check_unwind_data(pe, r, entry_rva):
    """x64 code without unwind data ends the process when an exception or a
    long jump passes through it."""
    functions = getattr(pe, "DIRECTORY_ENTRY_EXCEPTION", [])
    r.expect(any(f.struct.BeginAddress <= entry_rva < f.struct.EndAddress for f in functions),
             "no unwind data for the entry point")


def check_exports(pe, r, name, kind):
    if not r.expect(hasattr(pe, "DIRECTORY_ENTRY_EXPORT"), "no export table"):
        return
    exports = pe.DIRECTORY_ENTRY_EXPORT
    r.equal(pe.get_string_at_rva(exports.struct.Name).decode(), name, "export table's DLL name")
    got = [(s.name.decode() if s.name else "#%d" % s.ordinal) for s in exports.symbols]
    if not r.equal(got, [kind["entry"]], "exports"):
        return
    entry = exports.symbols[0]
    r.equal(entry.forwarder, None, "entry point forwarded")
    section = pe.get_section_by_rva(entry.address)
    r.expect(section is not None and section.Characteristics & 0x20000000,
             "the entry point does not point into executable code")
    if kind["magic"] == 0x20B:
        check_unwind_data(pe, r, entry.address)


def check_imports(pe, r, expected):
    r.expect(not hasattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT"), "delay-loaded imports")
    imported = {}
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        dll = entry.dll.decode()
        names = set()
        for imp in entry.imports:
            if r.expect(imp.name is not None, "%s: import by ordinal %s" % (dll, imp.ordinal)):
                names.add(imp.name.decode())
        imported.setdefault(dll.lower(), set()).update(names)
        host = dll.lower() in ("libmx.dll", "libmex.dll")
        r.expect(host or dll.lower() in SYSTEM_DLLS, "imports %s, not a host or Windows DLL" % dll)
        if host:
            r.expect(dll in ("libmx.dll", "libmex.dll"), "host library spelt %s" % dll)
    for dll, names in imported.items():
        for n in sorted(names):
            if n.startswith("mex"):
                r.equal(dll, "libmex.dll", "library of %s" % n)
            elif n.startswith("mx"):
                r.equal(dll, "libmx.dll", "library of %s" % n)
    for dll in ("libmx.dll", "libmex.dll"):
        r.equal(sorted(imported.get(dll, set())), sorted(expected[dll]), "imports from " + dll)


def resources(pe, kind):
    """(id, language, bytes) of every resource of the given type."""
    found = []
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for t in root.entries if root else []:
        if t.id != kind:
            continue
        for n in t.directory.entries:
            for lang in n.directory.entries:
                d = lang.data.struct
                found.append((n.id if n.name is None else str(n.name), lang.id,
                              pe.get_data(d.OffsetToData, d.Size)))
    return found


def check_string_table(pe, r):
    strings = {}
    for block, lang, data in resources(pe, RT_STRING):
        if not r.expect(isinstance(block, int) and block > 0, "string block named %r" % block):
            continue
        pos = 0
        for i in range(16):
            (n,) = struct.unpack_from("<H", data, pos)
            text = data[pos + 2:pos + 2 + 2 * n].decode("utf-16-le")
            pos += 2 + 2 * n
            if n:
                sid = (block - 1) * 16 + i
                r.expect(sid not in strings, "string %d in more than one language" % sid)
                strings[sid] = text
                r.equal(lang, LANG_EN_US, "language of string %d" % sid)
        r.equal(len(data), pos, "string block %d size" % block)
    r.equal(strings, MEX_VERSION_STRINGS, "string table")


def align4(p):
    return (p + 3) & ~3


def version_node(data, off):
    """One node of a version resource: (key, type, value bytes, children)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, off)
    end = off + length
    p = off + 6
    k = p
    while data[k:k + 2] != b"\0\0":
        k += 2
    key = data[p:k].decode("utf-16-le")
    p = align4(k + 2)
    size = value_length * 2 if kind == 1 else value_length
    value = data[p:p + size]
    p = align4(p + size)
    children = []
    while p < end:
        child, p = version_node(data, p)
        children.append(child)
        p = align4(p)
    return (key, kind, value, children), end


def text_value(value, r, key):
    text = value.decode("utf-16-le")
    # The value is a null-terminated string; the terminator may be counted.
    if text.endswith("\0"):
        text = text[:-1]
    r.expect("\0" not in text, "string %s holds a null character" % key)
    return text


def version_words(v):
    return (v[0] << 16 | v[1], v[2] << 16 | v[3])


def check_version(pe, r, expected):
    found = resources(pe, RT_VERSION)
    if not r.equal([(i, lang) for i, lang, _ in found], [(1, LANG_EN_US)], "version resources"):
        return
    data = found[0][2]
    (key, kind, fixed, children), end = version_node(data, 0)
    r.equal(key, "VS_VERSION_INFO", "root key")
    r.equal(kind, 0, "root type")
    r.equal(end, len(data), "version resource length")
    if not r.equal(len(fixed), 52, "fixed part size"):
        return
    f = struct.unpack("<13I", fixed)
    fv, pv = version_words(expected["file_version"]), version_words(PRODUCT_VERSION)
    for what, got, want in [
            ("signature", f[0], VS_FFI_SIGNATURE), ("structure version", f[1], VS_FFI_STRUCVERSION),
            ("file version", f[2:4], fv), ("product version", f[4:6], pv),
            ("file flags mask", f[6], VS_FFI_FILEFLAGSMASK), ("file flags", f[7], 0),
            ("file OS", f[8], VOS__WINDOWS32), ("file type", f[9], VFT_DLL),
            ("file subtype", f[10], 0), ("file date", f[11:13], (0, 0))]:
        r.equal(got, want, "fixed part: " + what)

    if not r.equal([c[0] for c in children], ["StringFileInfo", "VarFileInfo"], "version blocks"):
        return
    string_info, var_info = children
    tables = string_info[3]
    if r.equal([t[0] for t in tables], ["040904b0"], "string blocks"):
        entries = [(c[0], text_value(c[2], r, c[0])) for c in tables[0][3]]
        keys = [k for k, _ in entries]
        r.equal(keys, sorted(expected["strings"]), "string keys in alphabetical order")
        for k, v in entries:
            r.equal(v, expected["strings"].get(k), "string " + k)
        for k, kind_, _, sub in tables[0][3]:
            r.equal((kind_, sub), (1, []), "string %s as text without children" % k)
    vars_ = var_info[3]
    if r.equal([v[0] for v in vars_], ["Translation"], "VarFileInfo entries"):
        r.equal(vars_[0][2], struct.pack("<HH", LANG_EN_US, 0), "translation (language, code page)")


def check(path):
    name = os.path.basename(path)
    stem, ext = os.path.splitext(name)
    r = Report(name)
    if not r.expect(stem in EXPECTED and ext in KINDS, "no expectations for " + name):
        return r
    pe = pefile.PE(path)
    kind = KINDS[ext]
    expected = dict(EXPECTED[stem])
    expected["strings"] = dict(expected["strings"], OriginalFilename=name)
    check_headers(pe, r, kind)
    check_exports(pe, r, name, kind)
    check_imports(pe, r, expected)
    check_string_table(pe, r)
    check_version(pe, r, expected)
    return r


def main(paths):
    if not paths:
        print(__doc__)
        return 2
    failed = 0
    for path in paths:
        r = check(path)
        for fault in r.faults:
            print("%s: %s" % (path, fault))
        print("%s: %s" % (r.name, "ok" if not r.faults else "%d faults" % len(r.faults)))
        failed += bool(r.faults)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
