#pragma once

// A system library loaded on first need rather than at start, so that a process that never
// needs it never pays for it: by its soname, its symbols kept to itself, and never unloaded,
// since what it made may outlive any one caller. Its functions are then found by name.

#include <dlfcn.h>

namespace shell {

class SystemLibrary {
public:
    explicit SystemLibrary(const char* soname) : handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

    // `function` set to the library's `name`; null when either is missing.
    template <typename F> void Resolve(F& function, const char* name) {
        function = handle_ != nullptr ? reinterpret_cast<F>(::dlsym(handle_, name)) : nullptr;
        complete_ = complete_ && function != nullptr;
    }

    // The library is there and every function asked for was found.
    bool Complete() const { return handle_ != nullptr && complete_; }

private:
    void* handle_;
    bool complete_ = true;
};

} // namespace shell
