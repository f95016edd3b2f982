#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

enum class WavEncoding { Pcm8, Pcm16, Pcm24, Pcm32, Float32 };

struct WavFormat {
    uint32_t rate = 44100;
    uint16_t channels = 2;
    WavEncoding encoding = WavEncoding::Pcm16;
    bool extensible = false; // WAVE_FORMAT_EXTENSIBLE header instead of the plain one
};

// The bytes of a WAV file holding `samples` (16-bit, interleaved) in the given encoding:
// 8-bit keeps the high byte, 24 and 32-bit shift left, float divides by 32768.
std::string WavBytes(const WavFormat& format, const std::vector<int16_t>& samples);
void WriteWav(const std::string& path, const WavFormat& format,
              const std::vector<int16_t>& samples);

// What a reader that widens each encoding back to 16 bits gets from WavBytes' samples.
std::vector<int16_t> AfterEncoding(WavEncoding encoding, const std::vector<int16_t>& samples);

} // namespace testsupport
