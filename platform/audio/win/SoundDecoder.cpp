// Decoding on Windows, where libsndfile is not built: a WAV of integer PCM is read directly, as
// in the page (PcmWavDecoder.h), and MPEG audio goes to libmpg123 (Mp3Decoder.cpp, the Linux
// backend itself), built for Windows from Debian's source of the version the Linux build links
// (scripts/build-win-mpg123), for the same processor family. Both libraries pick the same
// synthesis on one machine, so an MP3's samples are the Linux build's, sample for sample, and
// MP3s are decoded in parts (DecodeFileInParts) as on Linux. Sounds of any other kind, which
// Linux reads through libsndfile, are refused as of an unknown format.
#include "platform/audio/SoundDecoder.h"
#include "platform/audio/FileStart.h"
#include "platform/audio/PcmWavDecoder.h"
#include "platform/audio/bass.h"

#include <sys/stat.h>

#include <new>

namespace audio::detail {

int DecodeSoundFile(int fd, PcmSound& sound) {
    if (fd < 0)
        return BASS_ERROR_FILEOPEN;
    try {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return BASS_ERROR_FILEOPEN;
        const int wav = ReadPcmWav(fd, uint64_t(st.st_size), sound);
        if (wav != BASS_ERROR_FILEFORM)
            return wav;
        // What Linux hands to libmpg123: MPEG frames, at once or behind an ID3v2 tag.
        if (ReadFileStart(fd) == FileStart::Other)
            return BASS_ERROR_FILEFORM;
        return DecodeMpeg(fd, sound);
    } catch (const std::bad_alloc&) {
        sound = PcmSound{};
        return BASS_ERROR_MEM;
    }
}

} // namespace audio::detail
