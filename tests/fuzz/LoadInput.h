#pragma once

// One fuzz input of the whole load: a few settings of the control, then the bytes of each file
// of one sound (its WAV, its MP3 and its companion files), each behind its length.
//
//   byte 0    flags: 1 = bLoop, 2 = play a little, 4 = load again with bMono
//   byte 1    StartFraction, in 255ths
//   byte 2    propSpeed, in 64ths
//   byte 3    nLoops - 1 (its low two bits)
//   then per file, in the order of kLoadExtensions: a 16-bit little-endian length and that many
//   bytes; kNoFile for a file that is not there. A length past the end takes what is left, and
//   files after the end are not there.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace fuzz {

constexpr size_t kLoadFiles = 7;
constexpr std::array<const char*, kLoadFiles> kLoadExtensions = {"wav", "mp3", "xpp", "mid",
                                                                 "xp2", "xp3", "xpa"};
constexpr uint16_t kNoFile = 0xFFFF;
constexpr size_t kSettingBytes = 4;

enum LoadFlag : uint8_t { kLoop = 1, kPlay = 2, kReloadMono = 4 };

struct LoadSettings {
    uint8_t flags = kLoop | kPlay;
    uint8_t start = 0;  // StartFraction × 255
    uint8_t speed = 32; // propSpeed × 64
    uint8_t loops = 0;  // nLoops - 1
};

struct LoadInput {
    LoadSettings settings;
    std::array<std::optional<std::span<const uint8_t>>, kLoadFiles> files;
};

inline LoadInput SplitLoadInput(std::span<const uint8_t> data) {
    LoadInput input;
    if (data.size() < kSettingBytes)
        return input;
    input.settings = {data[0], data[1], data[2], data[3]};
    size_t at = kSettingBytes;
    for (auto& file : input.files) {
        if (data.size() - at < 2)
            break;
        const uint16_t length = uint16_t(data[at] | data[at + 1] << 8);
        at += 2;
        if (length == kNoFile)
            continue;
        const size_t taken = std::min<size_t>(length, data.size() - at);
        file = data.subspan(at, taken);
        at += taken;
    }
    return input;
}

// The inverse, for the seed corpus: files longer than a length can say are cut.
inline std::string JoinLoadInput(const LoadSettings& settings,
                                 const std::array<std::optional<std::string>, kLoadFiles>& files) {
    std::string out = {char(settings.flags), char(settings.start), char(settings.speed),
                       char(settings.loops)};
    for (const auto& file : files) {
        const size_t length = file ? std::min<size_t>(file->size(), kNoFile - 1) : kNoFile;
        out += char(length & 0xFF);
        out += char(length >> 8);
        if (file)
            out.append(*file, 0, length);
    }
    return out;
}

} // namespace fuzz
