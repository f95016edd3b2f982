#include "platform/audio/SoundDecoder.h"

#include "platform/audio/FileStart.h"
#include "platform/audio/bass.h"

#include <new>

namespace audio::detail {

int DecodeSoundFile(int fd, PcmSound& sound) {
    if (fd < 0)
        return BASS_ERROR_FILEOPEN;
    const FileStart start = ReadFileStart(fd);
    try {
        // Only libmpg123 removes the encoder's delay and padding, so MPEG goes to it first; and
        // MPEG frames go to it alone, since libsndfile's own MPEG decoder prints notes on
        // standard error about damaged frames.
        if (start == FileStart::MpegFrames)
            return DecodeMpeg(fd, sound);
        if (start == FileStart::Id3Tag && DecodeMpeg(fd, sound) == BASS_OK)
            return BASS_OK;
        bool isMpeg = false;
        int result = DecodeWithSndfile(fd, sound, isMpeg);
        if (result == BASS_OK)
            return BASS_OK;
        // libsndfile may know MPEG too, but only libmpg123 removes the encoder's padding.
        if (isMpeg || (result == BASS_ERROR_FILEFORM && start == FileStart::Id3Tag))
            return DecodeMpeg(fd, sound);
        return result;
    } catch (const std::bad_alloc&) {
        sound = PcmSound{};
        return BASS_ERROR_MEM;
    }
}

} // namespace audio::detail
