// Opening and closing a deliverable as the host's loader does.
#ifndef MEXEMU_LOADER_H
#define MEXEMU_LOADER_H

#include <string>

namespace emu {

void *openLibrary(const std::string &path, std::string *why);
void *findEntryPoint(void *library);
// True when the library is gone from the process afterwards.
bool closeLibrary(void *library, const std::string &path);

}  // namespace emu

#endif
