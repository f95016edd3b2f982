#include "platform/audio/SndfileLibrary.h"

#include <dlfcn.h>

namespace audio::detail {

namespace {

// libsndfile's library on Linux, by the name its ABI keeps.
constexpr const char* kSndfileLibrary = "libsndfile.so.1";

template <typename F> void Resolve(void* library, F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(library, name));
}

} // namespace

const SndfileApi& Sndfile() {
    // Never unloaded: files opened through it may outlive any one caller.
    static const SndfileApi api = [] {
        SndfileApi found;
        void* library = dlopen(kSndfileLibrary, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return found;
        Resolve(library, found.open, "sf_open");
        Resolve(library, found.openVirtual, "sf_open_virtual");
        Resolve(library, found.openFd, "sf_open_fd");
        Resolve(library, found.close, "sf_close");
        Resolve(library, found.command, "sf_command");
        Resolve(library, found.readfShort, "sf_readf_short");
        Resolve(library, found.readfFloat, "sf_readf_float");
        Resolve(library, found.writefShort, "sf_writef_short");
        return found;
    }();
    return api;
}

} // namespace audio::detail
