#include "expand/SoundExpansion.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace expand {

namespace {

void PutLE(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

std::string Format(const std::string& pattern, DWORD value) {
    std::string out = pattern;
    const size_t at = out.find("%u");
    if (at != std::string::npos)
        out.replace(at, 2, std::to_string(value));
    return out;
}

bool Exists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    std::fclose(f);
    return true;
}

// Patches the two sizes once the data is all written.
bool PatchSizes(std::FILE* file) {
    if (std::fflush(file) != 0)
        return false;
    const long size = std::ftell(file);
    if (size < 44)
        return false;
    uint8_t field[4];
    PutLE(field, uint32_t(size - 8), 4);
    if (std::fseek(file, 4, SEEK_SET) != 0 || std::fwrite(field, 1, 4, file) != 4)
        return false;
    PutLE(field, uint32_t(size - 44), 4);
    if (std::fseek(file, 40, SEEK_SET) != 0 || std::fwrite(field, 1, 4, file) != 4)
        return false;
    return std::fflush(file) == 0;
}

} // namespace

void WriteWavHeader(uint8_t (&header)[44], const BASS_CHANNELINFO& info) {
    std::memset(header, 0, sizeof header);
    const uint16_t channels = uint16_t(info.chans);
    const uint16_t bits = (info.flags & BASS_SAMPLE_8BITS) ? 8 : 16;
    const uint16_t block = uint16_t(channels * bits / 8);
    std::memcpy(header + 0, "RIFF", 4);
    std::memcpy(header + 8, "WAVE", 4);
    std::memcpy(header + 12, "fmt ", 4);
    PutLE(header + 16, 16, 4);
    PutLE(header + 20, 1, 2);
    PutLE(header + 22, channels, 2);
    PutLE(header + 24, info.freq, 4);
    PutLE(header + 28, info.freq * block, 4);
    PutLE(header + 32, block, 2);
    PutLE(header + 34, bits, 2);
    std::memcpy(header + 36, "data", 4);
}

void ApplyGain(uint8_t* data, DWORD bytes, float gain) {
    for (DWORD i = 0; i + 1 < bytes; i += 2) {
        int16_t s;
        std::memcpy(&s, data + i, 2);
        float x = float(s) * gain;
        if (!(x > -32767.0f)) // NaN clamps too
            x = -32767.0f;
        const int16_t t = x >= 32767.0f ? int16_t(32767) : int16_t(x);
        std::memcpy(data + i, &t, 2);
    }
}

int32_t ExpandToWav(const std::string& source, const std::string& destination,
                    const ExpansionStyle& style) {
    auto report = [&style](const std::string& text) {
        if (!text.empty() && style.report)
            style.report(text);
    };

    const HSTREAM stream = BASS_StreamCreateFile(FALSE, source.c_str(), 0, 0, BASS_STREAM_DECODE);
    if (stream == 0) {
        report(Format(style.sourceFailed, stream));
        return kExpanded;
    }
    struct StreamRelease {
        HSTREAM handle;
        ~StreamRelease() { BASS_StreamFree(handle); }
    } release{stream};

    const QWORD length = BASS_StreamGetLength(stream);
    if (style.opened)
        style.opened(stream, length);

    if (Exists(destination)) {
        report(style.destinationExists);
        return kDestinationExists;
    }

    const std::string partial = destination + ".partial-" + std::to_string(::getpid());
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        report(style.cannotSave);
        return kExpanded;
    }

    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(stream, &info);
    uint8_t header[44];
    WriteWavHeader(header, info);
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;

    static thread_local uint8_t buffer[kDecodeBufferBytes];
    // Read while the stream has data left; whether that is asked before each read or after
    // each one comes to the same thing.
    while (ok && BASS_ChannelIsActive(stream)) {
        const DWORD n = BASS_ChannelGetData(stream, buffer, kDecodeBufferBytes);
        if (n == DWORD(-1))
            break;
        if (style.gain != nullptr)
            ApplyGain(buffer, n, *style.gain);
        ok = std::fwrite(buffer, 1, n, file) == n;
    }

    ok = ok && PatchSizes(file);
    ok = std::fclose(file) == 0 && ok;
    // A WAV that could not be written whole is not left behind.
    if (!ok || std::rename(partial.c_str(), destination.c_str()) != 0) {
        std::remove(partial.c_str());
        report(style.cannotSave);
    }
    return kExpanded;
}

} // namespace expand
