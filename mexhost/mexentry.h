// How a deliverable exports its entry point. Everything else is hidden: the
// build compiles with hidden visibility and, on Linux, links with a version
// script that keeps only mexFunction (exports.map); on Windows a .def file
// exports it alone, as _mexFunction on 32-bit and mexFunction on 64-bit
// Windows (exports.def.in).
#ifndef MEXHOST_MEXENTRY_H
#define MEXHOST_MEXENTRY_H

#if defined(_WIN32)
#define MEX_ENTRY_POINT extern "C"
#else
#define MEX_ENTRY_POINT extern "C" __attribute__((visibility("default")))
#endif

#endif
