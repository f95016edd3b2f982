/*
 * Binds the libsndfile functions at run time: the first call loads the library and looks each one
 * up by its C name, and later calls return the same table.
 */
#include "platform/audio/SndfileLibrary.h"

#include "platform/shell/SystemLibrary.h"

namespace audio::detail {

namespace {

// libsndfile's library on Linux, by the name its ABI keeps.
constexpr const char* kSndfileLibrary = "libsndfile.so.1";

} // namespace

const SndfileApi& Sndfile() {
    // Initialised once, even when several threads make the first call together; a failed load is
    // kept as well and not tried again.
    static const SndfileApi api = [] {
        SndfileApi found;
        shell::SystemLibrary library(kSndfileLibrary);
        library.Resolve(found.open, "sf_open");
        library.Resolve(found.openVirtual, "sf_open_virtual");
        library.Resolve(found.openFd, "sf_open_fd");
        library.Resolve(found.close, "sf_close");
        library.Resolve(found.command, "sf_command");
        library.Resolve(found.readfShort, "sf_readf_short");
        library.Resolve(found.readfFloat, "sf_readf_float");
        library.Resolve(found.writefShort, "sf_writef_short");
        found.loaded = library.Complete();
        return found;
    }();
    return api;
}

} // namespace audio::detail
