#include "platform/audio/SoundDecoder.h"

#include "platform/audio/bass.h"
#include "platform/shell/RegularFile.h"

#include <new>
#include <unistd.h>

namespace audio::detail {
namespace {

constexpr size_t kId3HeaderBytes = 10;
constexpr unsigned char kId3FooterFlag = 0x10;

// How a file starts: MPEG frames (a frame sync word, at once or behind an ID3v2 tag), an ID3v2
// tag before something else or too short to tell, or anything else.
enum class Start { MpegFrames, Id3Tag, Other };

bool IsFrameSync(const unsigned char* bytes) {
    return bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
}

Start ReadStart(int fd) {
    unsigned char head[kId3HeaderBytes] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    if (got >= 2 && IsFrameSync(head))
        return Start::MpegFrames;
    if (got < 3 || head[0] != 'I' || head[1] != 'D' || head[2] != '3')
        return Start::Other;
    if (got < ssize_t(kId3HeaderBytes))
        return Start::Id3Tag;
    // The tag's size: four bytes of seven bits, after its header, before its footer if any.
    const off_t size = off_t(head[6] & 0x7F) << 21 | off_t(head[7] & 0x7F) << 14 |
                       off_t(head[8] & 0x7F) << 7 | off_t(head[9] & 0x7F);
    const off_t after =
        off_t(kId3HeaderBytes) + size + ((head[5] & kId3FooterFlag) ? off_t(kId3HeaderBytes) : 0);
    unsigned char next[2] = {};
    if (::pread(fd, next, sizeof next, after) == ssize_t(sizeof next) && IsFrameSync(next))
        return Start::MpegFrames;
    return Start::Id3Tag;
}

} // namespace

int DecodeSoundFile(int fd, PcmSound& sound) {
    if (fd < 0)
        return BASS_ERROR_FILEOPEN;
    const Start start = ReadStart(fd);
    try {
        // Only libmpg123 removes the encoder's delay and padding, so MPEG goes to it first; and
        // MPEG frames go to it alone, since libsndfile's own MPEG decoder prints notes on
        // standard error about damaged frames.
        if (start == Start::MpegFrames)
            return DecodeMpeg(fd, sound);
        if (start == Start::Id3Tag && DecodeMpeg(fd, sound) == BASS_OK)
            return BASS_OK;
        bool isMpeg = false;
        int result = DecodeWithSndfile(fd, sound, isMpeg);
        if (result == BASS_OK)
            return BASS_OK;
        // libsndfile may know MPEG too, but only libmpg123 removes the encoder's padding.
        if (isMpeg || (result == BASS_ERROR_FILEFORM && start == Start::Id3Tag))
            return DecodeMpeg(fd, sound);
        return result;
    } catch (const std::bad_alloc&) {
        sound = PcmSound{};
        return BASS_ERROR_MEM;
    }
}

} // namespace audio::detail

namespace audio {

int DecodeFileInParts(const char* path, SampleReceiver& to) {
    using namespace detail;
    const shell::FileDescriptor file = shell::OpenRegularFile(path ? path : "");
    if (file.Get() < 0)
        return BASS_ERROR_FILEOPEN;
    // Only where DecodeSoundFile would take libmpg123 alone, so the samples are the same.
    if (ReadStart(file.Get()) != Start::MpegFrames)
        return BASS_ERROR_NOTAVAIL;
    try {
        return DecodeMpegInParts(file.Get(), to);
    } catch (const std::bad_alloc&) {
        return BASS_ERROR_MEM;
    }
}

} // namespace audio
