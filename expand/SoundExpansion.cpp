#include "expand/SoundExpansion.h"

#include "expand/WavOutput.h"
#include "platform/audio/SoundSharing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace expand {

namespace {

void PutLE(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

std::string Format(const std::string& pattern, DWORD value) {
    const size_t at = pattern.find("%u");
    if (at == std::string::npos)
        return pattern;
    return pattern.substr(0, at) + std::to_string(value) + pattern.substr(at + 2);
}

// Only a regular file is handed to the decoder: a FIFO or a device named like the sound would
// block it or feed it for ever. Opened without blocking, so a FIFO with no writer is refused at
// once instead of waited on.
bool IsRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

} // namespace

Outcome Reported(const ExpansionStyle& style, Outcome outcome) {
    const std::string text = outcome == Outcome::SourceFailed        ? Format(style.sourceFailed, 0)
                             : outcome == Outcome::DestinationExists ? style.destinationExists
                             : outcome == Outcome::CannotSave        ? style.cannotSave
                                                                     : std::string();
    if (!text.empty() && style.report)
        style.report(text);
    return outcome;
}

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

void LiftLowestSample(uint8_t* data, DWORD bytes) {
    for (DWORD i = 0; i + 1 < bytes; i += 2) {
        int16_t s;
        std::memcpy(&s, data + i, 2);
        s = std::max(s, int16_t(-32767));
        std::memcpy(data + i, &s, 2);
    }
}

int32_t ExpandToWav(const std::string& source, const std::string& destination,
                    const ExpansionStyle& style) {
    return ExpandSound(source, destination, style) == Outcome::DestinationExists
               ? kDestinationExists
               : kExpanded;
}

Outcome ExpandSound(const std::string& source, const std::string& destination,
                    const ExpansionStyle& style) {
    const HSTREAM stream = IsRegularFile(source) ? BASS_StreamCreateFile(FALSE, source.c_str(), 0,
                                                                         0, BASS_STREAM_DECODE)
                                                 : HSTREAM(0);
    if (stream == 0)
        return Reported(style, Outcome::SourceFailed);
    struct StreamRelease {
        HSTREAM handle;
        ~StreamRelease() { BASS_StreamFree(handle); }
    } release{stream};

    const QWORD length = BASS_StreamGetLength(stream);
    if (style.opened)
        style.opened(stream, length);

    switch (Probe(destination)) {
    case Destination::Readable:
        return Reported(style, Outcome::DestinationExists);
    case Destination::Unreadable:
        return Reported(style, Outcome::CannotSave);
    case Destination::Absent:
        break;
    }

    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(stream, &info);
    WavOutput wav;
    bool ok = wav.Open(destination, info);

    // The gain SetURL arranges is 1.0, where the float step only lifts -32768 to -32767.
    const bool unitGain = style.gain != nullptr && *style.gain == 1.0f;
    static thread_local uint8_t buffer[kDecodeBufferBytes];
    // Read while the stream has data left; whether that is asked before each read or after
    // each one comes to the same thing.
    while (ok && BASS_ChannelIsActive(stream)) {
        const DWORD n = BASS_ChannelGetData(stream, buffer, kDecodeBufferBytes);
        if (n == DWORD(-1))
            break;
        if (unitGain)
            LiftLowestSample(buffer, n);
        else if (style.gain != nullptr)
            ApplyGain(buffer, n, *style.gain);
        ok = wav.Append(buffer, n);
    }
    if (!ok)
        return Reported(style, Outcome::CannotSave);
    const Outcome outcome = wav.Finish();
    // Only samples written as decoded, or with the lowest one raised, are what the WAV holds;
    // the library checks the rest (the stream at its end, the header) itself.
    if (outcome == Outcome::Expanded && style.handOverToLoad && (style.gain == nullptr || unitGain))
        audio::HandOverDecodedSound(stream, destination.c_str(), unitGain);
    return Reported(style, outcome);
}

} // namespace expand
