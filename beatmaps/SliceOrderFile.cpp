// The slice order file: optionally another sound to play and its span, a speed cap, then the
// source slice of each play step. Plain bytes; whatever fits no token separates.

#include "beatmaps/SliceOrderFile.h"

#include <algorithm>

namespace beatmaps {

namespace {

constexpr size_t kMaxNameLength = 127;
constexpr double kPercent = double(0.01f); // the cap is read through the float 0.01
constexpr int64_t kCounterAfterName = -2;  // byte count, then cap, then the steps
constexpr int64_t kCounterAtStart = -1;    // without a name: cap, then the steps

bool IsDigit(uint8_t c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::string OtherSoundPath(const std::string& current, const std::string& name) {
    // The folder runs up to and including the last separator; either kind ends a folder.
    const size_t end = current.find_last_of("/\\");
    const std::string folder =
        end == std::string::npos ? std::string() : current.substr(0, end + 1);
    return folder + name + ".wav";
}

SliceOrderReading ReadSliceOrder(std::span<const uint8_t> bytes) {
    SliceOrderReading reading;
    reading.status = ReadStatus::Read;

    const size_t n = bytes.size();
    bool nameTaken = false;
    int64_t counter = kCounterAtStart;
    size_t at = 0;
    while (at < n) {
        const uint8_t c = bytes[at];
        if (!nameTaken && c >= 'A' && c <= 'Z') {
            // The name runs over every byte from '0' up, digits and lower case included.
            const size_t start = at;
            while (at < n && bytes[at] >= '0')
                ++at;
            const size_t length = std::min(at - start, kMaxNameLength);
            reading.soundName =
                std::string(reinterpret_cast<const char*>(bytes.data() + start), length);
            nameTaken = true;
            counter = kCounterAfterName;
            continue;
        }
        if (!IsDigit(c)) {
            ++at;
            continue;
        }
        uint32_t number = 0; // wraps on overflow, as a 32-bit counter does
        while (at < n && IsDigit(bytes[at]))
            number = number * 10 + uint32_t(bytes[at++] - '0');
        // The byte that ends a number goes with it: it cannot start a name.
        ++at;
        if (counter == kCounterAfterName)
            reading.nSourceBytes = int64_t(int32_t(number));
        else if (counter == kCounterAtStart)
            reading.fMaxSpeed = float(double(number) * kPercent);
        else if (counter < kMapEntries)
            reading.order[size_t(counter)] = uint16_t(number);
        ++counter;
    }
    return reading;
}

} // namespace beatmaps
