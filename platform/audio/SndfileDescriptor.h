#pragma once

// Opening libsndfile on a descriptor the caller keeps. libsndfile 1.2.0 closes the descriptor it
// is given when an open fails, even when told not to; the caller's own close then closes the
// number again, and in a process with other threads that number may by then be another file
// (a WAV being written, a sound being read), which that close takes away from it. So libsndfile
// gets a duplicate of its own, which it closes with the file or on a failed open; the caller's
// descriptor is closed by the caller alone.

#include <sndfile.h>

namespace audio::detail {

// sf_open_fd on a duplicate of `fd`; null when the duplicate cannot be made or the open fails.
SNDFILE* OpenSndfileOnDuplicate(int fd, int mode, SF_INFO* info);

} // namespace audio::detail
