#include "platform/audio/SndfileDescriptor.h"

#include "platform/audio/SndfileLibrary.h"

#include <fcntl.h>

namespace audio::detail {

SNDFILE* OpenSndfileOnDuplicate(int fd, int mode, SF_INFO* info) {
    if (!Sndfile().loaded)
        return nullptr;
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return nullptr;
    // Closed by libsndfile whichever way the open ends.
    return Sndfile().openFd(own, mode, info, SF_TRUE);
}

} // namespace audio::detail
