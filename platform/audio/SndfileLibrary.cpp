#include "platform/audio/SndfileLibrary.h"

#include "platform/shell/SystemLibrary.h"

namespace audio::detail {

namespace {

// libsndfile's library on Linux, by the name its ABI keeps.
constexpr const char* kSndfileLibrary = "libsndfile.so.1";

} // namespace

const SndfileApi& Sndfile() {
    static const SndfileApi api = [] {
        SndfileApi found;
        void* library = shell::LoadSystemLibrary(kSndfileLibrary);
        shell::Resolve(library, found.open, "sf_open");
        shell::Resolve(library, found.openVirtual, "sf_open_virtual");
        shell::Resolve(library, found.openFd, "sf_open_fd");
        shell::Resolve(library, found.close, "sf_close");
        shell::Resolve(library, found.command, "sf_command");
        shell::Resolve(library, found.readfShort, "sf_readf_short");
        shell::Resolve(library, found.readfFloat, "sf_readf_float");
        shell::Resolve(library, found.writefShort, "sf_writef_short");
        return found;
    }();
    return api;
}

} // namespace audio::detail
