#include "platform/com/detail/ModuleLoader.h"

#include "platform/shell/RegularFile.h"

#include <cstdlib>
#include <dlfcn.h>

namespace com::detail {

std::string CanonicalModulePath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return path;
    std::string canonical = resolved;
    std::free(resolved);
    return canonical;
}

ModuleHandle LoadModule(const std::string& path) {
    // The loader's own open blocks for ever on a FIFO: only a regular file is handed to it.
    if (!shell::OpenRegularFile(path).IsOpen())
        return nullptr;
    // Local: the module's own symbols are its own, whatever else the process has loaded. Its
    // code and data stay mapped once loaded: what it keeps for the process's life (the font
    // caches) must not be cut loose when it is unloaded, and a load again finds them.
    return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

void* ModuleSymbol(ModuleHandle module, const char* name) {
    return ::dlsym(module, name);
}

void UnloadModule(ModuleHandle module) {
    ::dlclose(module);
}

} // namespace com::detail
