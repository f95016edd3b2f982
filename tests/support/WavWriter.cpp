/*
 * Builds a complete WAV file in memory from 16-bit samples. WavBytes encodes the samples first and
 * the format chunk second, because the RIFF size written ahead of both depends on their lengths.
 * All numbers go through Put16 and Put32, which fix the byte order, and WriteWav stores the
 * result. AfterEncoding mirrors the loss of the encoding step, so a test can compare what it reads
 * back.
 */
#include "tests/support/WavWriter.h"

#include "tests/support/TempDir.h"

#include <cstring>

namespace testsupport {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Emits the low byte first, as RIFF requires, whatever the host's byte order; bits above the
// sixteenth are dropped.
void Put16(std::string& out, uint32_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

uint16_t BitsOf(WavEncoding e) {
    switch (e) {
    case WavEncoding::Pcm8:
        return 8;
    case WavEncoding::Pcm16:
        return 16;
    case WavEncoding::Pcm24:
        return 24;
    // Covers both Pcm32 and Float32.
    default:
        return 32;
    }
}

} // namespace

std::string WavBytes(const WavFormat& format, const std::vector<int16_t>& samples) {
    const uint16_t bits = BitsOf(format.encoding);
    // Bytes in one frame over all channels: stereo at 24 bits gives 2 * 24 / 8 = 6.
    const uint16_t blockAlign = uint16_t(format.channels * bits / 8);
    const bool isFloat = format.encoding == WavEncoding::Float32;
    std::string data;
    for (int16_t s : samples) {
        switch (format.encoding) {
        case WavEncoding::Pcm8:
            // 8-bit WAV samples are unsigned around 128: -32768 becomes 0, 0 becomes 128 and 32767
            // becomes 255.
            data.push_back(char(uint8_t((s >> 8) + 128)));
            break;
        case WavEncoding::Pcm16:
            Put16(data, uint16_t(s));
            break;
        case WavEncoding::Pcm24: {
            // Scaled as a signed number so that the sign reaches the top byte: -1 becomes
            // 0xFFFFFF00, stored as 00 FF FF.
            const uint32_t v = uint32_t(int32_t(s) * 256);
            data.push_back(char(v & 0xFF));
            Put16(data, (v >> 8) & 0xFFFF);
            break;
        }
        case WavEncoding::Pcm32:
            Put32(data, uint32_t(int32_t(s) * 65536));
            break;
        case WavEncoding::Float32: {
            const float f = float(s) / 32768.0f;
            uint32_t v;
            // Copies the bit pattern; a cast of the value would convert it to an integer instead.
            std::memcpy(&v, &f, sizeof v);
            Put32(data, v);
            break;
        }
        }
    }
    std::string fmt;
    Put16(fmt, format.extensible ? kFormatExtensible : isFloat ? kFormatFloat : kFormatPcm);
    Put16(fmt, format.channels);
    Put32(fmt, format.rate);
    Put32(fmt, format.rate * blockAlign);
    Put16(fmt, blockAlign);
    Put16(fmt, bits);
    if (format.extensible) {
        Put16(fmt, 22);                                  // extension size
        Put16(fmt, bits);                                // valid bits
        Put32(fmt, format.channels == 1 ? 0x4 : 0x3);    // speaker mask
        Put32(fmt, isFloat ? kFormatFloat : kFormatPcm); // sub-format GUID, first word
        // The rest of the sub-format GUID: xxxxxxxx-0000-0010-8000-00AA00389B71.
        const unsigned char guidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                            0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.append(reinterpret_cast<const char*>(guidTail), sizeof guidTail);
    }
    std::string out = "RIFF";
    // Counts everything after this field: "WAVE", two 8-byte chunk headers and both bodies. With a
    // plain 16-byte format and 100 bytes of data that is 136.
    Put32(out, uint32_t(4 + 8 + fmt.size() + 8 + data.size()));
    out += "WAVEfmt ";
    Put32(out, uint32_t(fmt.size()));
    out += fmt;
    out += "data";
    Put32(out, uint32_t(data.size()));
    out += data;
    return out;
}

void WriteWav(const std::string& path, const WavFormat& format,
              const std::vector<int16_t>& samples) {
    WriteFile(path, WavBytes(format, samples));
}

std::vector<int16_t> AfterEncoding(WavEncoding encoding, const std::vector<int16_t>& samples) {
    std::vector<int16_t> out(samples);
    // The other encodings hold all 16 bits. Here the low byte is lost, rounding downwards: 1234
    // becomes 1024 and -1 becomes -256.
    if (encoding == WavEncoding::Pcm8)
        for (int16_t& s : out)
            s = int16_t((s >> 8) * 256);
    return out;
}

} // namespace testsupport
