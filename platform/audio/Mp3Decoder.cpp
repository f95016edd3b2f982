#include "platform/audio/SoundDecoder.h"

#include "platform/audio/bass.h"

#include <mpg123.h>

#include <memory>
#include <mutex>
#include <unistd.h>

namespace audio::detail {
namespace {

constexpr off_t kMaxFrames = off_t(1) << 31;
constexpr size_t kGrowFrames = 1 << 16;
constexpr int kMaxIdleReads = 16;

struct HandleCloser {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};

bool LibraryReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
    return ready;
}

} // namespace

int DecodeMpeg(int fd, PcmSound& sound) {
    if (!LibraryReady())
        return BASS_ERROR_FILEFORM;
    int err = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleCloser> mh(mpg123_new(nullptr, &err));
    if (!mh)
        return BASS_ERROR_MEM;
    mpg123_param(mh.get(), MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    // The file's own rate and channel count, 16-bit signed.
    if (mpg123_format_none(mh.get()) != MPG123_OK ||
        mpg123_format2(mh.get(), 0, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) !=
            MPG123_OK ||
        ::lseek(fd, 0, SEEK_SET) != 0 || mpg123_open_fd(mh.get(), fd) != MPG123_OK)
        return BASS_ERROR_FILEFORM;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(mh.get(), &rate, &channels, &encoding) != MPG123_OK || channels < 1 ||
        channels > 2 || rate <= 0)
        return BASS_ERROR_FILEFORM;
    // A full scan makes the length exact even without an info header.
    if (mpg123_scan(mh.get()) != MPG123_OK)
        return BASS_ERROR_FILEFORM;
    const off_t length = mpg123_length(mh.get());

    PcmSound out;
    out.rate = uint32_t(rate);
    out.channels = uint32_t(channels);
    out.originalBits = 16;
    out.containerType = BASS_CTYPE_STREAM_MP3;
    size_t frames = 0;
    if (length > 0 && length < kMaxFrames)
        out.samples.resize(size_t(length) * size_t(channels));
    const size_t frameBytes = sizeof(int16_t) * size_t(channels);
    int idleReads = 0;
    for (;;) {
        if (out.samples.size() < (frames + 1) * size_t(channels))
            out.samples.resize((frames + kGrowFrames) * size_t(channels));
        const size_t room = out.samples.size() / size_t(channels) - frames;
        size_t done = 0;
        int result = mpg123_read(mh.get(), out.samples.data() + frames * size_t(channels),
                                 room * frameBytes, &done);
        frames += done / frameBytes;
        idleReads = done ? 0 : idleReads + 1;
        if (result == MPG123_DONE || idleReads > kMaxIdleReads)
            break;
        if (result == MPG123_NEW_FORMAT) {
            long r = 0;
            int c = 0, e = 0;
            mpg123_getformat(mh.get(), &r, &c, &e);
            if (r != rate || c != channels)
                break; // a stream that changes format midway is kept up to the change
            continue;
        }
        if (result != MPG123_OK && done == 0)
            break; // damaged data: keep what decoded
    }
    out.samples.resize(frames * size_t(channels));
    if (frames == 0)
        return BASS_ERROR_FILEFORM;
    out.samples.shrink_to_fit();
    sound = std::move(out);
    return BASS_OK;
}

} // namespace audio::detail
