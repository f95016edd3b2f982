#include "platform/audio/SoundDecoder.h"

#include "platform/audio/SndfileDescriptor.h"
#include "platform/audio/bass.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace audio::detail {
namespace {

constexpr sf_count_t kChunkFrames = 16384;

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

// Bytes a sample takes in the file, 0 where it is compressed or varies.
sf_count_t StoredBytes(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

// A header may claim any length; it is believed when the file is large enough to hold it.
bool FileHolds(int fd, sf_count_t frames, sf_count_t channels, int subtype) {
    struct stat st {};
    const sf_count_t bytes = StoredBytes(subtype);
    return bytes > 0 && frames > 0 && fstat(fd, &st) == 0 &&
           frames <= st.st_size / channels / bytes;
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
    std::unique_ptr<SNDFILE, SndfileCloser> file(OpenSndfileOnDuplicate(fd, SFM_READ, &info));
    if (!file)
        return BASS_ERROR_FILEFORM;
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    if (major == SF_FORMAT_MPEG) {
        isMpeg = true;
        return BASS_ERROR_FILEFORM;
    }
    if (info.channels < 1 || info.channels > int(kMaxSoundChannels) ||
        info.samplerate < int(kMinSoundRate) || info.samplerate > int(kMaxSoundRate))
        return BASS_ERROR_FORMAT;

    const bool isFloat = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    const sf_count_t channels = info.channels;
    PcmSound out;
    out.rate = uint32_t(info.samplerate);
    out.channels = uint32_t(info.channels);
    out.originalBits = OriginalBits(subtype);
    out.containerType = ContainerType(major);
    // Sized once from the header when the file's size confirms it, so the samples are written
    // in place and every page is touched once. Otherwise reading decides, and the buffer grows
    // by moving its pages, never by copying samples.
    const bool sized = FileHolds(fd, info.frames, channels, subtype);
    // 16-bit data goes straight into place in one read; float data through a chunk buffer.
    const sf_count_t chunkFrames = sized && !isFloat ? info.frames : kChunkFrames;

    std::unique_ptr<float[]> floats;
    if (isFloat)
        floats.reset(new float[size_t(kChunkFrames * channels)]);
    else
        sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    std::unique_ptr<SampleStorage> storage =
        SampleStorage::Allocate(size_t((sized ? info.frames : kChunkFrames) * channels));
    if (!storage)
        return BASS_ERROR_MEM;
    size_t at = 0;
    for (;;) {
        const sf_count_t left = sized ? info.frames - sf_count_t(at) / channels : chunkFrames;
        const sf_count_t want = std::min(chunkFrames, left);
        if (want <= 0)
            break;
        if (storage->Count() < at + size_t(want * channels) &&
            !storage->Resize(std::max(2 * storage->Count(), at + size_t(want * channels))))
            return BASS_ERROR_MEM;
        int16_t* to = storage->Data() + at;
        sf_count_t got;
        if (isFloat) {
            got = sf_readf_float(file.get(), floats.get(), want);
            for (sf_count_t i = 0; i < std::max<sf_count_t>(got, 0) * channels; ++i)
                to[i] = FloatToSample(floats[size_t(i)]);
        } else {
            got = sf_readf_short(file.get(), to, want);
        }
        got = std::max<sf_count_t>(got, 0);
        at += size_t(got * channels);
        if (got < want)
            break;
    }
    // A file shorter than its header says keeps what it holds.
    if (at == 0)
        return BASS_ERROR_FORMAT;
    if (!storage->Resize(at))
        return BASS_ERROR_MEM;
    out.storage = std::move(storage);
    sound = std::move(out);
    return BASS_OK;
}

} // namespace audio::detail
