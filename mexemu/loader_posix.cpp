#include <dlfcn.h>

#include "loader.h"

namespace emu {

void *openLibrary(const std::string &path, std::string *why) {
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) *why = dlerror();
    return h;
}

void *findEntryPoint(void *library) { return dlsym(library, "mexFunction"); }

bool closeLibrary(void *library, const std::string &path) {
    dlclose(library);
    void *still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (still == nullptr) return true;
    dlclose(still);
    return false;
}

}  // namespace emu
