// Decoding in the browser. What the page decoded (BrowserSounds.h) is taken as it is; a file
// the page did not decode but that lies in the module's in-memory file system is read when it
// is a PCM WAV, which is what the control's own expansion of a missing WAV writes there. No
// decoder library of the Linux build exists in the browser: the page's decodeAudioData is it.

#include "platform/audio/SoundDecoder.h"
#include "platform/audio/bass.h"
#include "platform/audio/web/BrowserSounds.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace audio::web {
namespace {

constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 768000;
constexpr uint16_t kWavPcm = 1;
constexpr size_t kChunkHeader = 8;
constexpr size_t kRiffHeader = 12;
constexpr size_t kFmtBytes = 16;

std::map<std::string, detail::PcmSound, std::less<>>& Sounds() {
    static auto* sounds = new std::map<std::string, detail::PcmSound, std::less<>>;
    return *sounds;
}

uint32_t ReadLe(const uint8_t* p, size_t bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    std::fclose(f);
    return bytes;
}

// A RIFF/WAVE file of 8- or 16-bit integer PCM; every read is bounded by the bytes given.
int DecodePcmWav(const std::vector<uint8_t>& bytes, detail::PcmSound& sound) {
    if (bytes.size() < kRiffHeader || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return BASS_ERROR_FILEFORM;
    uint32_t channels = 0, rate = 0, bits = 0;
    bool haveFormat = false;
    size_t at = kRiffHeader;
    while (bytes.size() - at >= kChunkHeader) {
        const uint8_t* chunk = bytes.data() + at;
        const size_t length = ReadLe(chunk + 4, 4);
        const size_t body = at + kChunkHeader;
        const size_t available = std::min(length, bytes.size() - body);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (available < kFmtBytes || ReadLe(chunk + 8, 2) != kWavPcm)
                return BASS_ERROR_FORMAT;
            channels = ReadLe(chunk + 10, 2);
            rate = ReadLe(chunk + 12, 4);
            bits = ReadLe(chunk + 22, 2);
            if (channels == 0 || channels > kMaxChannels || rate < kMinRate || rate > kMaxRate ||
                (bits != 8 && bits != 16))
                return BASS_ERROR_FORMAT;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return BASS_ERROR_FILEFORM;
            // A size of 0 (a writer that never went back to fill it in) means "to the end".
            const size_t dataBytes = length == 0 ? bytes.size() - body : available;
            const size_t frameBytes = channels * (bits / 8);
            const size_t frames = dataBytes / frameBytes;
            sound.samples.resize(frames * channels);
            const uint8_t* p = bytes.data() + body;
            for (size_t i = 0; i < frames * channels; ++i)
                sound.samples[i] =
                    bits == 16 ? int16_t(ReadLe(p + 2 * i, 2)) : int16_t((int(p[i]) - 128) << 8);
            sound.rate = rate;
            sound.channels = channels;
            sound.originalBits = bits;
            sound.containerType = BASS_CTYPE_STREAM_WAV;
            return BASS_OK;
        }
        // Chunks are padded to an even length.
        const size_t next = body + length + (length & 1);
        if (next <= at || next > bytes.size())
            break;
        at = next;
    }
    return BASS_ERROR_FILEFORM;
}

} // namespace

int16_t* PrepareBrowserSound(const std::string& path, uint32_t channels, uint32_t rate,
                             size_t frames) {
    if (channels == 0 || channels > kMaxChannels || rate < kMinRate || rate > kMaxRate)
        return nullptr;
    try {
        detail::PcmSound& sound = Sounds()[path];
        sound = detail::PcmSound{};
        sound.samples.assign(frames * channels, 0);
        sound.rate = rate;
        sound.channels = channels;
        sound.containerType = BASS_CTYPE_STREAM_OTHER;
        return sound.samples.data();
    } catch (const std::bad_alloc&) {
        Sounds().erase(path);
        return nullptr;
    }
}

} // namespace audio::web

namespace audio::detail {

int DecodeSoundFile(const char* path, PcmSound& sound) {
    if (path == nullptr)
        return BASS_ERROR_FILEOPEN;
    try {
        auto& sounds = web::Sounds();
        if (auto found = sounds.find(std::string_view(path)); found != sounds.end()) {
            sound = found->second;
            return BASS_OK;
        }
        const auto bytes = web::ReadWholeFile(path);
        if (!bytes)
            return BASS_ERROR_FILEOPEN;
        return web::DecodePcmWav(*bytes, sound);
    } catch (const std::bad_alloc&) {
        sound = PcmSound{};
        return BASS_ERROR_MEM;
    }
}

} // namespace audio::detail
