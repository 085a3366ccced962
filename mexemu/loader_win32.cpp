#include <windows.h>

#include "loader.h"

namespace emu {

// The Windows loader's own path syntax, whatever separators the test used.
static std::string nativePath(const std::string &path) {
    std::string p = path;
    for (char &c : p)
        if (c == '/') c = '\\';
    return p;
}

void *openLibrary(const std::string &path, std::string *why) {
    // A missing import fails the load instead of waiting on a dialog box.
    DWORD mode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS, &mode);
    HMODULE h = LoadLibraryA(nativePath(path).c_str());
    const DWORD error = GetLastError();
    SetThreadErrorMode(mode, nullptr);
    if (h == nullptr) *why = "LoadLibrary failed with error " + std::to_string(error);
    return reinterpret_cast<void *>(h);
}

// The host looks the entry point up by its exported name, which the build
// gives for this ABI.
void *findEntryPoint(void *library) {
    return reinterpret_cast<void *>(
        GetProcAddress(static_cast<HMODULE>(library), MEXEMU_ENTRY_SYMBOL));
}

bool closeLibrary(void *library, const std::string &path) {
    FreeLibrary(static_cast<HMODULE>(library));
    return GetModuleHandleA(nativePath(path).c_str()) == nullptr;
}

}  // namespace emu
