// The capture device in the browser: not offered. A page records with the element's render(),
// which runs the same mixer in an offline audio context, so BASS_Init of a capture device
// fails here with BASS_ERROR_FILEOPEN.
#include "platform/audio/CaptureFile.h"

namespace audio::detail {

CaptureFile::~CaptureFile() = default;

bool CaptureFile::Open(const std::string& /*path*/, uint32_t /*rate*/) {
    return false;
}

void CaptureFile::Write(const int16_t* /*frames*/, size_t /*count*/) {}

void CaptureFile::Close() {
    file_ = nullptr;
}

} // namespace audio::detail
