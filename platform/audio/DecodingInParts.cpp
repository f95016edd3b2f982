#include "platform/audio/DecodingInParts.h"

#include "platform/audio/FileStart.h"
#include "platform/audio/SoundDecoder.h"
#include "platform/shell/RegularFile.h"

#include <new>

namespace audio {

int DecodeFileInParts(const char* path, SampleReceiver& to) {
    using namespace detail;
    const shell::FileDescriptor file = shell::OpenRegularFile(path ? path : "");
    if (file.Get() < 0)
        return BASS_ERROR_FILEOPEN;
    // Only where DecodeSoundFile takes libmpg123 alone, on every platform, so the samples are
    // the same.
    if (ReadFileStart(file.Get()) != FileStart::MpegFrames)
        return BASS_ERROR_NOTAVAIL;
    try {
        return DecodeMpegInParts(file.Get(), to);
    } catch (const std::bad_alloc&) {
        return BASS_ERROR_MEM;
    }
}

} // namespace audio
