#include "hosts/orvex-host/StreamedStrokes.h"

#include "hosts/orvex-host/DecodingAhead.h"
#include "platform/audio/SndfileLibrary.h"
#include "platform/audio/bass.h"

#include <optional>
#include <vector>

namespace host {

namespace {

constexpr int kNoOutputDevice = 0;
constexpr DWORD kLibraryRate = 44100;
constexpr DWORD kReadFrames = 1 << 16;
constexpr DWORD kReadFailed = 0xFFFFFFFF;
constexpr float kSampleScale = 1.0f / 32768.0f;

// The library is process-wide: it is shut down only by the one who started it.
class LibraryStarted {
public:
    LibraryStarted() : owned_(BASS_Init(kNoOutputDevice, kLibraryRate, 0, nullptr, nullptr) != 0) {
        ready_ = owned_ || BASS_ErrorGetCode() == BASS_ERROR_ALREADY;
    }
    ~LibraryStarted() {
        if (owned_)
            BASS_Free();
    }
    LibraryStarted(const LibraryStarted&) = delete;
    LibraryStarted& operator=(const LibraryStarted&) = delete;
    bool Ready() const { return ready_; }

private:
    bool owned_;
    bool ready_ = false;
};

// Interleaved 16-bit frames, their channels averaged into `mono`, handed to the finder.
void FeedSamples(const int16_t* frames, size_t count, size_t channels, std::vector<float>& mono,
                 analysis::StrokeOnsetFinder& finder) {
    for (size_t f = 0; f < count; ++f) {
        int32_t sum = 0;
        for (size_t c = 0; c < channels; ++c)
            sum += frames[f * channels + c];
        mono[f] = float(sum) * kSampleScale / float(channels);
    }
    finder.Feed({mono.data(), count});
}

// The strokes of a sound decoded a part at a time: each part is let go once the finder has it,
// so an hour of MP3 costs what a minute does.
class PartStrokes : public audio::SampleReceiver {
public:
    void Start(const BASS_CHANNELINFO& info) override {
        channels_ = info.chans;
        finder_.reset();
        if (info.chans != 0 && info.freq != 0)
            finder_.emplace(info.freq);
    }
    bool Take(const void* data, size_t bytes) override {
        if (!finder_)
            return false;
        FeedSamples(static_cast<const int16_t*>(data), bytes / (sizeof(int16_t) * channels_),
                    channels_, mono_, *finder_);
        return true;
    }
    // Nothing when the decoding never said what its samples are.
    std::optional<analysis::RecordingStrokes> Finish() {
        if (!finder_)
            return std::nullopt;
        return finder_->Finish();
    }

private:
    size_t channels_ = 1;
    std::optional<analysis::StrokeOnsetFinder> finder_;
    std::vector<float> mono_ = std::vector<float>(audio::kPartBytes / sizeof(int16_t));
};

std::string OpenError(int code) {
    switch (code) {
    case BASS_ERROR_FILEOPEN:
        return "cannot be opened";
    default:
        return "is not a sound file";
    }
}

// The strokes of a file libsndfile reads without decoding a lossy code, at the rate the engine
// found; nothing when it does not.
std::optional<analysis::RecordingStrokes> ReadBySndfile(const std::string& path, DWORD rate) {
    const audio::detail::SndfileApi& sndfile = audio::detail::Sndfile();
    if (!sndfile.loaded)
        return std::nullopt;
    SF_INFO info{};
    SNDFILE* file = sndfile.open(path.c_str(), SFM_READ, &info);
    if (!file)
        return std::nullopt;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int minor = info.format & SF_FORMAT_SUBMASK;
    if (major == SF_FORMAT_MPEG || minor == SF_FORMAT_MPEG_LAYER_III || info.channels <= 0 ||
        DWORD(info.samplerate) != rate) {
        sndfile.close(file);
        return std::nullopt;
    }
    const auto channels = size_t(info.channels);
    analysis::StrokeOnsetFinder finder(rate);
    std::vector<float> block(size_t(kReadFrames) * channels);
    std::vector<float> mono(kReadFrames);
    for (;;) {
        const sf_count_t got = sndfile.readfFloat(file, block.data(), kReadFrames);
        if (got <= 0)
            break;
        for (size_t f = 0; f < size_t(got); ++f) {
            float sum = 0;
            for (size_t c = 0; c < channels; ++c)
                sum += block[f * channels + c];
            mono[f] = sum / float(channels);
        }
        finder.Feed({mono.data(), size_t(got)});
    }
    sndfile.close(file);
    return finder.Finish();
}

} // namespace

std::optional<analysis::RecordingStrokes> ReadRecordingStrokes(const std::string& path,
                                                               std::string& error) {
    // MPEG audio is decoded in parts, with the very samples a decoding stream would give: the
    // stream would hold the whole sound decoded. The decoding runs ahead on a thread of its
    // own, the strokes are found on this one.
    PartStrokes parts;
    switch (const int decoded = DecodeFileAhead(path, parts)) {
    case BASS_OK:
        if (auto strokes = parts.Finish())
            return strokes;
        error = OpenError(BASS_ERROR_FORMAT);
        return std::nullopt;
    case BASS_ERROR_NOTAVAIL:
        break;
    default: // kDecodeStopped too: a part came before its format
        error = OpenError(decoded);
        return std::nullopt;
    }
    LibraryStarted library;
    if (!library.Ready()) {
        error = "the audio library could not be started";
        return std::nullopt;
    }
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE);
    if (stream == 0) {
        error = OpenError(BASS_ErrorGetCode());
        return std::nullopt;
    }
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(stream, &info) || info.chans == 0 || info.freq == 0) {
        BASS_StreamFree(stream);
        error = OpenError(BASS_ERROR_FORMAT);
        return std::nullopt;
    }
    // A file that libsndfile reads as it lies on disk is read through it block by block: the
    // engine would hold the whole sound. Other coded sounds are decoded as a load decodes them.
    if (auto streamed = ReadBySndfile(path, info.freq)) {
        BASS_StreamFree(stream);
        return streamed;
    }
    const DWORD channels = info.chans;
    analysis::StrokeOnsetFinder finder(info.freq);
    std::vector<int16_t> block(size_t(kReadFrames) * channels);
    std::vector<float> mono(kReadFrames);
    for (;;) {
        const DWORD got =
            BASS_ChannelGetData(stream, block.data(), DWORD(block.size() * sizeof(int16_t)));
        if (got == kReadFailed || got == 0)
            break;
        FeedSamples(block.data(), got / (sizeof(int16_t) * channels), channels, mono, finder);
    }
    BASS_StreamFree(stream);
    return finder.Finish();
}

} // namespace host
