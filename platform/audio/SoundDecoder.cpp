#include "platform/audio/SoundDecoder.h"

#include "platform/audio/bass.h"
#include "platform/shell/RegularFile.h"

#include <new>
#include <unistd.h>

namespace audio::detail {
namespace {

// The start of an MPEG audio file: an ID3v2 tag or a frame sync word.
bool LooksLikeMpeg(const unsigned char* head, size_t n) {
    if (n >= 3 && head[0] == 'I' && head[1] == 'D' && head[2] == '3')
        return true;
    return n >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
}

} // namespace

int DecodeSoundFile(const char* path, PcmSound& sound) {
    if (path == nullptr)
        return BASS_ERROR_FILEOPEN;
    // One descriptor for every back end: the file checked once is the file decoded.
    const shell::FileDescriptor file = shell::OpenRegularFile(path);
    if (!file.IsOpen())
        return BASS_ERROR_FILEOPEN;
    unsigned char head[4] = {};
    const ssize_t got = ::pread(file.Get(), head, sizeof head, 0);
    const size_t headSize = got > 0 ? size_t(got) : 0;
    try {
        // Only libmpg123 removes the encoder's delay and padding, so MPEG goes to it first.
        if (LooksLikeMpeg(head, headSize) && DecodeMpeg(file.Get(), sound) == BASS_OK)
            return BASS_OK;
        bool isMpeg = false;
        int result = DecodeWithSndfile(file.Get(), sound, isMpeg);
        if (result == BASS_OK)
            return BASS_OK;
        // libsndfile may know MPEG too, but only libmpg123 removes the encoder's padding.
        if (isMpeg || (result == BASS_ERROR_FILEFORM && LooksLikeMpeg(head, headSize)))
            return DecodeMpeg(file.Get(), sound);
        return result;
    } catch (const std::bad_alloc&) {
        sound = PcmSound{};
        return BASS_ERROR_MEM;
    }
}

} // namespace audio::detail
