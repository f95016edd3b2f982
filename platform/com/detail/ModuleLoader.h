#pragma once

// The platform's loader of modules: load by path, look up an exported entry point, unload.

#include <string>

namespace com::detail {

using ModuleHandle = void*;

// The absolute path a module is known by, so one module is loaded once however it is named.
std::string CanonicalModulePath(const std::string& path);
// Null when the module cannot be loaded.
ModuleHandle LoadModule(const std::string& path);
void* ModuleSymbol(ModuleHandle module, const char* name);
void UnloadModule(ModuleHandle module);

} // namespace com::detail
