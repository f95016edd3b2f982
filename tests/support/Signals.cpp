/*
 * Generates interleaved 16-bit signals: a time code that can be decoded back to its frame number,
 * and a sine.
 */
#include "tests/support/Signals.h"

#include <cmath>

namespace testsupport {

int16_t TimeCodeSample(int64_t frame, int channel) {
    // This stays within -32768..-1, so a stereo frame is never two zeros and cannot be taken for
    // silence. Frame 40000 gives 7232 and -2, which TimeCodeFrame turns back into 7232 + 32768.
    if (channel == 1)
        return int16_t(-1 - ((frame >> 15) & 0x7FFF));
    return int16_t(frame & 0x7FFF);
}

std::vector<int16_t> TimeCode(int64_t frames, int channels) {
    std::vector<int16_t> out;
    out.reserve(size_t(frames * channels));
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            out.push_back(TimeCodeSample(f, c));
    return out;
}

int64_t TimeCodeFrame(int16_t left, int16_t right) {
    return int64_t(left) + (int64_t(-1 - right) << 15);
}

std::vector<int16_t> Sine(int64_t frames, int channels, double rate, double hz, double amplitude) {
    std::vector<int16_t> out;
    out.reserve(size_t(frames * channels));
    for (int64_t f = 0; f < frames; ++f) {
        // The amplitude is in sample units and must fit 16 bits.
        const auto s =
            int16_t(std::lrint(amplitude * std::sin(2.0 * M_PI * hz * double(f) / rate)));
        for (int c = 0; c < channels; ++c)
            out.push_back(s);
    }
    return out;
}

} // namespace testsupport
