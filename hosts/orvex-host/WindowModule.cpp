/*
 * Loads a module at run time, looks up one entry by name and passes it the arguments and both
 * streams, returning whatever the entry returns.
 */
#include "hosts/orvex-host/WindowModule.h"

#include "hosts/orvex-host/ControlSource.h"

#include <dlfcn.h>

namespace host {

int RunPlayFromModule(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const std::string path = ModuleBesideProgram(kWindowModuleFileName);
    // Never unloaded: the window's libraries keep threads of their own until the process ends.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto* entry = module == nullptr
                      ? nullptr
                      : reinterpret_cast<WindowModuleEntry*>(dlsym(module, kWindowModuleEntry));
    if (entry == nullptr) {
        // One call covers both failures, since dlerror reports the latest from dlopen or dlsym. It
        // can be null, which must not be streamed.
        const char* why = dlerror();
        err << "orvex-host: cannot load the practice window from " << path << ": "
            << (why != nullptr ? why : "no entry point") << "\n";
        return 1;
    }
    return entry(args, out, err);
}

} // namespace host
