#include "platform/audio/SoundDecoder.h"

#include "platform/audio/bass.h"

#include <mpg123.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace audio::detail {
namespace {

constexpr off_t kMaxFrames = off_t(1) << 31;
constexpr size_t kGrowFrames = 1 << 16;
constexpr int kMaxIdleReads = 16;
constexpr size_t kReadBufferBytes = 1 << 16;
constexpr size_t kPartFrames = 1 << 18; // a megabyte of stereo samples
// More samples a byte of file than the smallest MPEG frames hold (24 a byte at 8 kbit/s and
// 24 kHz): a tag that claims more lies, and its claim does not size a buffer.
constexpr off_t kMaxSamplesPerByte = 64;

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

// libmpg123 reads every frame's header and then its body: two system calls a frame from a bare
// descriptor. Through this buffer it reads the file in large blocks, and seeks within what is
// buffered cost nothing. Reads are positioned (pread), so the descriptor's own position and
// mode play no part: on Windows a descriptor opened as text would change the bytes read.
class BufferedReader {
public:
    explicit BufferedReader(int fd) : fd_(fd) {}

    static mpg123_ssize_t Read(void* self, void* to, size_t bytes) {
        return static_cast<BufferedReader*>(self)->Read(static_cast<unsigned char*>(to), bytes);
    }
    static off_t Seek(void* self, off_t offset, int whence) {
        return static_cast<BufferedReader*>(self)->Seek(offset, whence);
    }

private:
    mpg123_ssize_t Read(unsigned char* to, size_t bytes) {
        if (begin_ == end_) {
            // Large reads go straight to the caller.
            unsigned char* into = bytes >= buffer_.size() ? to : buffer_.data();
            const size_t want = bytes >= buffer_.size() ? bytes : buffer_.size();
            ssize_t n;
            do
                n = ::pread(fd_, into, want, position_);
            while (n < 0 && errno == EINTR);
            if (n <= 0)
                return n;
            position_ += n;
            if (into == to)
                return n;
            begin_ = 0;
            end_ = size_t(n);
        }
        const size_t n = std::min(bytes, end_ - begin_);
        std::memcpy(to, buffer_.data() + begin_, n);
        begin_ += n;
        return mpg123_ssize_t(n);
    }

    off_t Seek(off_t offset, int whence) {
        off_t target = 0;
        if (whence == SEEK_SET) {
            target = offset;
        } else if (whence == SEEK_CUR) {
            target = position_ - off_t(end_ - begin_) + offset;
        } else if (whence == SEEK_END) {
            struct stat st {};
            if (::fstat(fd_, &st) != 0)
                return -1;
            target = off_t(st.st_size) + offset;
        } else {
            errno = EINVAL;
            return -1;
        }
        if (target < 0) {
            errno = EINVAL;
            return -1;
        }
        const off_t bufferStart = position_ - off_t(end_);
        if (target >= bufferStart && target <= position_) {
            begin_ = size_t(target - bufferStart);
            return target;
        }
        position_ = target;
        begin_ = end_ = 0;
        return target;
    }

    int fd_;
    off_t position_ = 0; // where the next read from the file starts: the end of what is buffered
    size_t begin_ = 0;
    size_t end_ = 0;
    std::vector<unsigned char> buffer_ = std::vector<unsigned char>(kReadBufferBytes);
};

// Where the length that sizes the buffer comes from.
enum class Length {
    // The Info tag's frame count, encoder delay and padding, when the file has them and the
    // decoding bears them out; otherwise the pass is undone and made again after a scan.
    InfoTag,
    // A full scan of the frames, which makes the length exact with or without a tag.
    Scan,
};

// Where a decoding pass puts its samples, whole frames at a time.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // A pass starts: the format, the length in frames (0 or less where unknown) and the most
    // bytes one read may give. Whatever an earlier pass delivered is void.
    virtual int Begin(long rate, int channels, off_t length, size_t readBytes) = 0;
    // Where the next read decodes to: at least one frame.
    virtual unsigned char* Room(size_t& bytes) = 0;
    // `bytes` (whole frames) of the room were decoded into.
    virtual int Filled(size_t bytes) = 0;
};

// One decoding pass. For Length::InfoTag it succeeds only where the file decoded exactly as its
// tag describes it: as many frames, each trimmed as it is after a scan.
int DecodePass(int fd, Length from, FrameSink& sink) {
    int err = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleCloser> mh(mpg123_new(nullptr, &err));
    if (!mh)
        return BASS_ERROR_MEM;
    BufferedReader reader(fd);
    mpg123_param(mh.get(), MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    // The file's own rate and channel count, 16-bit signed.
    if (mpg123_format_none(mh.get()) != MPG123_OK ||
        mpg123_format2(mh.get(), 0, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) !=
            MPG123_OK ||
        mpg123_replace_reader_handle(mh.get(), &BufferedReader::Read, &BufferedReader::Seek,
                                     nullptr) != MPG123_OK ||
        mpg123_open_handle(mh.get(), &reader) != MPG123_OK)
        return BASS_ERROR_FILEFORM;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(mh.get(), &rate, &channels, &encoding) != MPG123_OK || channels < 1 ||
        channels > 2 || rate <= 0)
        return BASS_ERROR_FILEFORM;
    long delay = -1, padding = -1;
    if (from == Length::InfoTag &&
        (mpg123_getstate(mh.get(), MPG123_ENC_DELAY, &delay, nullptr) != MPG123_OK ||
         mpg123_getstate(mh.get(), MPG123_ENC_PADDING, &padding, nullptr) != MPG123_OK ||
         delay < 0 || padding < 0))
        return BASS_ERROR_FILEFORM; // no tag: the scan decides
    // A scan ends with a seek to the start, which sets up the trimming of the start as a plain
    // open does not for every file: the same seek here makes both decode alike.
    if (from == Length::InfoTag && mpg123_seek(mh.get(), 0, SEEK_SET) != 0)
        return BASS_ERROR_FILEFORM;
    if (from == Length::Scan && mpg123_scan(mh.get()) != MPG123_OK)
        return BASS_ERROR_FILEFORM;
    const off_t length = mpg123_length(mh.get());
    struct stat st {};
    if (from == Length::InfoTag &&
        (::fstat(fd, &st) != 0 || length > off_t(st.st_size) * kMaxSamplesPerByte))
        return BASS_ERROR_FILEFORM;
    const off_t tagFrames = mpg123_framelength(mh.get());
    const int frameSamples = mpg123_spf(mh.get());

    const size_t frameBytes = sizeof(int16_t) * size_t(channels);
    if (const int begun = sink.Begin(rate, channels, length, mpg123_outblock(mh.get()));
        begun != BASS_OK)
        return begun;
    size_t frames = 0;
    int idleReads = 0;
    bool ended = false;
    for (;;) {
        size_t toBytes = 0;
        unsigned char* to = sink.Room(toBytes);
        toBytes = toBytes / frameBytes * frameBytes;
        size_t done = 0;
        const int result = mpg123_read(mh.get(), to, toBytes, &done);
        done = done / frameBytes * frameBytes;
        if (done > 0) {
            if (const int filled = sink.Filled(done); filled != BASS_OK)
                return filled;
        }
        frames += done / frameBytes;
        idleReads = done ? 0 : idleReads + 1;
        if (result == MPG123_DONE) {
            ended = true;
            break;
        }
        if (idleReads > kMaxIdleReads)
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
    if (from == Length::InfoTag) {
        long stitched = 0;
        const off_t framesRead = mpg123_tellframe(mh.get());
        const bool confirmed =
            ended && framesRead == tagFrames && off_t(frames) == length &&
            mpg123_spf(mh.get()) == frameSamples &&
            off_t(frames) == framesRead * frameSamples - delay - padding &&
            mpg123_getstate(mh.get(), MPG123_FRANKENSTEIN, &stitched, nullptr) == MPG123_OK &&
            stitched == 0;
        if (!confirmed)
            return BASS_ERROR_FILEFORM;
    }
    if (frames == 0)
        return BASS_ERROR_FILEFORM;
    return BASS_OK;
}

// The whole sound in one buffer. The length is exact, so the buffer is given it once and every
// sample is written straight into place. Only a file that decodes longer than that makes it
// grow, and the growth moves pages, not samples.
class SoundSink : public FrameSink {
public:
    int Begin(long rate, int channels, off_t length, size_t readBytes) override {
        sound_ = PcmSound{};
        sound_.rate = uint32_t(rate);
        sound_.channels = uint32_t(channels);
        sound_.originalBits = 16;
        sound_.containerType = BASS_CTYPE_STREAM_MP3;
        channels_ = size_t(channels);
        frameBytes_ = sizeof(int16_t) * channels_;
        frames_ = 0;
        storage_ = SampleStorage::Allocate(
            (length > 0 && length < kMaxFrames ? size_t(length) : kGrowFrames) * channels_);
        if (!storage_)
            return BASS_ERROR_MEM;
        // Where the buffer is full: one more read here says whether anything follows.
        spare_.assign(std::max(readBytes, frameBytes_), 0);
        return BASS_OK;
    }
    unsigned char* Room(size_t& bytes) override {
        // The buffer is written a part at a time, each part's pages mapped in just before.
        const size_t room = std::min(storage_->Count() / channels_ - frames_, kPartFrames);
        inSpare_ = room == 0;
        if (inSpare_) {
            bytes = spare_.size();
            return spare_.data();
        }
        storage_->PrepareToWrite(frames_ * channels_, (frames_ + room) * channels_);
        bytes = room * frameBytes_;
        return reinterpret_cast<unsigned char*>(storage_->Data() + frames_ * channels_);
    }
    int Filled(size_t bytes) override {
        const size_t more = bytes / frameBytes_;
        if (inSpare_) {
            if (!storage_->Resize((frames_ + std::max(more, kGrowFrames)) * channels_))
                return BASS_ERROR_MEM;
            std::memcpy(storage_->Data() + frames_ * channels_, spare_.data(), bytes);
        }
        frames_ += more;
        return BASS_OK;
    }
    int Finish(PcmSound& sound) {
        if (!storage_->Resize(frames_ * channels_))
            return BASS_ERROR_MEM;
        sound_.storage = std::move(storage_);
        sound = std::move(sound_);
        return BASS_OK;
    }

private:
    PcmSound sound_;
    std::unique_ptr<SampleStorage> storage_;
    std::vector<unsigned char> spare_;
    size_t channels_ = 1;
    size_t frameBytes_ = 2;
    size_t frames_ = 0;
    bool inSpare_ = false;
};

// Every part handed on as it is decoded, through one buffer of a fixed size.
class PartSink : public FrameSink {
public:
    explicit PartSink(SampleReceiver& to) : to_(to) {}

    int Begin(long rate, int channels, off_t, size_t) override {
        BASS_CHANNELINFO info{};
        info.freq = DWORD(rate);
        info.chans = DWORD(channels);
        info.flags = BASS_STREAM_DECODE;
        info.ctype = BASS_CTYPE_STREAM_MP3;
        info.origres = 16;
        to_.Start(info);
        return BASS_OK;
    }
    unsigned char* Room(size_t& bytes) override {
        bytes = buffer_.size();
        return buffer_.data();
    }
    int Filled(size_t bytes) override {
        return to_.Take(buffer_.data(), bytes) ? BASS_OK : kDecodeStopped;
    }

private:
    SampleReceiver& to_;
    std::vector<unsigned char> buffer_ = std::vector<unsigned char>(kPartBytes);
};

// The Info tag's pass, and where it is not borne out the scan's: see DecodeMpeg.
int DecodeMpegPasses(int fd, FrameSink& sink) {
    if (!LibraryReady())
        return BASS_ERROR_FILEFORM;
    const int tagged = DecodePass(fd, Length::InfoTag, sink);
    if (tagged == BASS_OK || tagged == kDecodeStopped)
        return tagged;
    return DecodePass(fd, Length::Scan, sink);
}

} // namespace

int DecodeMpeg(int fd, PcmSound& sound) {
    // The scan reads every frame of the file before the decoding reads them again; where the
    // Info tag gives the length, and the decoding bears it out, the scan would find nothing new.
    SoundSink sink;
    const int result = DecodeMpegPasses(fd, sink);
    return result == BASS_OK ? sink.Finish(sound) : result;
}

int DecodeMpegInParts(int fd, SampleReceiver& to) {
    PartSink sink(to);
    return DecodeMpegPasses(fd, sink);
}

} // namespace audio::detail
