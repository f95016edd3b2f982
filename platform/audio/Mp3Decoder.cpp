#include "platform/audio/SoundDecoder.h"

#include "platform/audio/bass.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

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
    // The scan's length is exact, so the buffer is given it once and every sample is written
    // straight into place. Only a file that decodes longer than its scan makes it grow, and the
    // growth moves pages, not samples.
    const size_t channelCount = size_t(channels);
    const size_t frameBytes = sizeof(int16_t) * channelCount;
    std::unique_ptr<SampleStorage> storage = SampleStorage::Allocate(
        (length > 0 && length < kMaxFrames ? size_t(length) : kGrowFrames) * channelCount);
    if (!storage)
        return BASS_ERROR_MEM;
    // Where the buffer is full: one more read here says whether anything follows.
    std::vector<unsigned char> spare(std::max<size_t>(mpg123_outblock(mh.get()), frameBytes));
    size_t frames = 0;
    int idleReads = 0;
    for (;;) {
        const size_t room = storage->Count() / channelCount - frames;
        unsigned char* to =
            room > 0 ? reinterpret_cast<unsigned char*>(storage->Data() + frames * channelCount)
                     : spare.data();
        const size_t toBytes =
            room > 0 ? room * frameBytes : spare.size() / frameBytes * frameBytes;
        size_t done = 0;
        const int result = mpg123_read(mh.get(), to, toBytes, &done);
        done = done / frameBytes * frameBytes;
        if (room == 0 && done > 0) {
            const size_t more = done / frameBytes;
            if (!storage->Resize((frames + std::max(more, kGrowFrames)) * channelCount))
                return BASS_ERROR_MEM;
            std::memcpy(storage->Data() + frames * channelCount, spare.data(), done);
        }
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
    if (frames == 0)
        return BASS_ERROR_FILEFORM;
    if (!storage->Resize(frames * channelCount))
        return BASS_ERROR_MEM;
    out.storage = std::move(storage);
    sound = std::move(out);
    return BASS_OK;
}

} // namespace audio::detail
