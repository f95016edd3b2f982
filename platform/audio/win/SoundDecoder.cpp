// Decoding on Windows, where neither libsndfile nor libmpg123 is built: a WAV of integer PCM is
// read directly, as in the page (PcmWavDecoder.h), and MPEG layer 3 goes through the system's ACM
// MP3 codec (msacm32), one stream of whole frames from the first frame on.
//
// How the ACM's output differs from libmpg123's, which the Linux build uses: the ACM knows no
// gapless playback, so an encoder's Info (Xing/LAME) frame decodes as one frame of silence
// and neither the encoder's delay nor its padding is removed. AcmMp3.cpp cuts those out as
// libmpg123 does (the frame, the encoder's delay and the decoder's 529 samples at the start, the
// padding less those 529 at the end), so the sound starts and ends on the same sample and a beat
// map marks the same strokes; a file without that frame is kept whole, as libmpg123 keeps it.
// Under Wine (whose codec is itself a libmpg123 underneath, in another build and rounding) the
// samples then differ from libmpg123's by at most 2 steps, in about 39 % of the samples. A
// codec whose own delay is not 529 samples would leave the sound that much early or late.
#include "platform/audio/SoundDecoder.h"
#include "platform/audio/PcmWavDecoder.h"
#include "platform/audio/bass.h"
#include "platform/audio/win/AcmMp3.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace audio::detail {
namespace {

// All bytes of an open file from its start, as the system's codec takes them; nothing when a
// read fails.
std::optional<std::vector<uint8_t>> ReadWholeFile(int fd) {
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, block, sizeof block, off_t(bytes.size()));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.insert(bytes.end(), block, block + n);
    }
}

int DecodeMpegWithAcm(const std::vector<uint8_t>& bytes, PcmSound& sound) {
    AcmSound decoded;
    const AcmResult result = DecodeMp3WithAcm(bytes, decoded);
    if (result != AcmResult::Decoded)
        return BASS_ERROR_FILEFORM;
    std::unique_ptr<SampleStorage> storage = SampleStorage::Allocate(decoded.samples.size());
    if (!storage)
        return BASS_ERROR_MEM;
    std::memcpy(storage->Data(), decoded.samples.data(), decoded.samples.size() * sizeof(int16_t));
    sound.storage = std::move(storage);
    sound.rate = decoded.rate;
    sound.channels = decoded.channels;
    sound.originalBits = 16;
    sound.containerType = BASS_CTYPE_STREAM_MP3;
    return BASS_OK;
}

} // namespace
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
        const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(fd);
        if (!bytes)
            return BASS_ERROR_FILEOPEN;
        return DecodeMpegWithAcm(*bytes, sound);
    } catch (const std::bad_alloc&) {
        sound = PcmSound{};
        return BASS_ERROR_MEM;
    }
}

} // namespace audio::detail

namespace audio {

// The system's codec is handed a whole file (DecodeMpegWithAcm): the tool's expansion then
// decodes the sound whole, as a decoding stream would.
int DecodeFileInParts(const char* /*path*/, SampleReceiver& /*to*/) {
    return BASS_ERROR_NOTAVAIL;
}

} // namespace audio
