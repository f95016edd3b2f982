#include "platform/audio/SoundDecoder.h"

#include "platform/audio/bass.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unistd.h>

namespace audio::detail {
namespace {

constexpr int kMaxChannels = 32;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 768000;
constexpr sf_count_t kChunkFrames = 16384;
// A header may claim any length; reserve no more than this up front and let reading decide.
constexpr sf_count_t kMaxReserveSamples = sf_count_t(1) << 26;

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

uint32_t OriginalBits(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 32;
    case SF_FORMAT_DOUBLE:
        return 64;
    default:
        return 16;
    }
}

uint32_t ContainerType(int major) {
    switch (major) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
        return BASS_CTYPE_STREAM_WAV;
    case SF_FORMAT_AIFF:
        return BASS_CTYPE_STREAM_AIFF;
    case SF_FORMAT_FLAC:
        return BASS_CTYPE_STREAM_FLAC;
    case SF_FORMAT_OGG:
        return BASS_CTYPE_STREAM_OGG;
    default:
        return BASS_CTYPE_STREAM_OTHER;
    }
}

// Float data is scaled by 32768 and clipped, so that a float written from 16-bit samples
// comes back exact (libsndfile's own conversion scales by 32767).
int16_t FloatToSample(float x) {
    float scaled = std::nearbyint(x * 32768.0f);
    if (!(scaled > -32768.0f))
        return -32768;
    if (scaled > 32767.0f)
        return 32767;
    return int16_t(scaled);
}

} // namespace

int DecodeWithSndfile(int fd, PcmSound& sound, bool& isMpeg) {
    isMpeg = false;
    SF_INFO info{};
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return BASS_ERROR_FILEFORM;
    // The caller keeps the descriptor.
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_fd(fd, SFM_READ, &info, SF_FALSE));
    if (!file)
        return BASS_ERROR_FILEFORM;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    if (major == SF_FORMAT_MPEG) {
        isMpeg = true;
        return BASS_ERROR_FILEFORM;
    }
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < kMinRate ||
        info.samplerate > kMaxRate)
        return BASS_ERROR_FORMAT;

    const bool isFloat = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    const sf_count_t channels = info.channels;
    PcmSound out;
    out.rate = uint32_t(info.samplerate);
    out.channels = uint32_t(info.channels);
    out.originalBits = OriginalBits(subtype);
    out.containerType = ContainerType(major);
    // Sized once from the header when it can be believed, so the samples are written in place
    // and never copied: every page of a long sound is touched once. A header claiming more than
    // the limit, or nothing, is read chunk by chunk and the buffer grows as reading decides.
    const bool sized = info.frames > 0 && info.frames * channels <= kMaxReserveSamples;
    // 16-bit data goes straight into place in one read; float data through a chunk buffer.
    const sf_count_t chunkFrames = sized && !isFloat ? info.frames : kChunkFrames;

    std::unique_ptr<float[]> floats;
    if (isFloat)
        floats.reset(new float[size_t(kChunkFrames * channels)]);
    else
        sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if (sized)
        out.samples.resize(size_t(info.frames * channels));
    size_t at = 0;
    for (;;) {
        const sf_count_t left = sized ? info.frames - sf_count_t(at) / channels : chunkFrames;
        const sf_count_t want = std::min(chunkFrames, left);
        if (want <= 0)
            break;
        if (out.samples.size() < at + size_t(want * channels))
            out.samples.resize(at + size_t(want * channels));
        sf_count_t got;
        if (isFloat) {
            got = sf_readf_float(file.get(), floats.get(), want);
            for (sf_count_t i = 0; i < std::max<sf_count_t>(got, 0) * channels; ++i)
                out.samples[at + size_t(i)] = FloatToSample(floats[size_t(i)]);
        } else {
            got = sf_readf_short(file.get(), out.samples.data() + at, want);
        }
        got = std::max<sf_count_t>(got, 0);
        at += size_t(got * channels);
        if (got < want)
            break;
    }
    // A file shorter than its header says keeps what it holds.
    out.samples.resize(at);
    if (out.samples.empty())
        return BASS_ERROR_FORMAT;
    if (out.samples.capacity() > out.samples.size() + size_t(kChunkFrames * channels))
        out.samples.shrink_to_fit();
    sound = std::move(out);
    return BASS_OK;
}

} // namespace audio::detail
