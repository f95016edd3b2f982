#pragma once

// A system library loaded on first need rather than at start, so that a process that never
// needs it never pays for it: by its soname, its symbols kept to itself, and never unloaded,
// since what it made may outlive any one caller. Its functions are then found by name.

#include <dlfcn.h>

namespace shell {

// Null when the library is not there.
inline void* LoadSystemLibrary(const char* soname) {
    return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

// `function` set to the library's `name`; null when either is missing.
template <typename F> void Resolve(void* library, F& function, const char* name) {
    function = library != nullptr ? reinterpret_cast<F>(::dlsym(library, name)) : nullptr;
}

} // namespace shell
