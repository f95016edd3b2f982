#include "platform/audio/SndfileDescriptor.h"

#include <fcntl.h>

namespace audio::detail {

SNDFILE* OpenSndfileOnDuplicate(int fd, int mode, SF_INFO* info) {
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return nullptr;
    // Closed by libsndfile whichever way the open ends.
    return sf_open_fd(own, mode, info, SF_TRUE);
}

} // namespace audio::detail
