#include "platform/audio/SoundDecoder.h"

#include "platform/audio/SndfileLibrary.h"

#include "platform/audio/bass.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace audio::detail {
namespace {

constexpr sf_count_t kChunkFrames = 16384;

struct SndfileCloser {
    void operator()(SNDFILE* f) const { Sndfile().close(f); }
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
bool FileHolds(sf_count_t fileBytes, sf_count_t frames, sf_count_t channels, int subtype) {
    const sf_count_t bytes = StoredBytes(subtype);
    return bytes > 0 && frames > 0 && frames <= fileBytes / channels / bytes;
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

// libsndfile reads the caller's file through these, by position, and so never holds its
// descriptor: given the descriptor itself, it closes it when it refuses the file, whatever it was
// asked, and the caller's own close then hits whatever file another thread opened meanwhile.
struct VirtualFile {
    int fd;
    sf_count_t size;
    sf_count_t at = 0;
};

sf_count_t VirtualLength(void* user) {
    return static_cast<VirtualFile*>(user)->size;
}

sf_count_t VirtualSeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<VirtualFile*>(user);
    const sf_count_t from = whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->size : 0;
    if ((offset > 0 && from > INT64_MAX - offset) || from + offset < 0)
        return -1;
    file->at = from + offset;
    return file->at;
}

sf_count_t VirtualRead(void* to, sf_count_t bytes, void* user) {
    auto* file = static_cast<VirtualFile*>(user);
    sf_count_t done = 0;
    while (done < bytes) {
        const ssize_t got =
            ::pread(file->fd, static_cast<char*>(to) + done, size_t(bytes - done), off_t(file->at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
        file->at += got;
    }
    return done;
}

sf_count_t VirtualWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t VirtualTell(void* user) {
    return static_cast<VirtualFile*>(user)->at;
}

} // namespace

int DecodeWithSndfile(int fd, PcmSound& sound, bool& isMpeg) {
    isMpeg = false;
    const SndfileApi& sndfile = Sndfile();
    if (!sndfile.loaded)
        return BASS_ERROR_FILEFORM;
    SF_INFO info{};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return BASS_ERROR_FILEFORM;
    VirtualFile source{fd, sf_count_t(st.st_size)};
    SF_VIRTUAL_IO io{&VirtualLength, &VirtualSeek, &VirtualRead, &VirtualWrite, &VirtualTell};
    std::unique_ptr<SNDFILE, SndfileCloser> file;
    {
        // libsndfile writes the outcome of every open into buffers of its own, one for the
        // whole process: opens go one at a time, reading does not.
        static std::mutex opening;
        std::lock_guard<std::mutex> guard(opening);
        file.reset(sndfile.openVirtual(&io, SFM_READ, &info, &source));
    }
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
    const bool sized = FileHolds(source.size, info.frames, channels, subtype);
    // 16-bit data goes straight into place in one read; float data through a chunk buffer.
    const sf_count_t chunkFrames = sized && !isFloat ? info.frames : kChunkFrames;

    std::unique_ptr<float[]> floats;
    if (isFloat)
        floats.reset(new float[size_t(kChunkFrames * channels)]);
    else
        sndfile.command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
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
            got = sndfile.readfFloat(file.get(), floats.get(), want);
            for (sf_count_t i = 0; i < std::max<sf_count_t>(got, 0) * channels; ++i)
                to[i] = FloatToSample(floats[size_t(i)]);
        } else {
            got = sndfile.readfShort(file.get(), to, want);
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
