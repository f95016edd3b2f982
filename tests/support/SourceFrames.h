#pragma once

// What a time-coded output was made of: the source frame of every output frame, and the first
// place where it differs from what it must be.

#include "tests/support/Signals.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

constexpr int64_t kSilence = -1;

// The source frame of every stereo output frame, kSilence for a silent one.
inline std::vector<int64_t> SourceFrames(const std::vector<int16_t>& out) {
    std::vector<int64_t> frames;
    frames.reserve(out.size() / 2);
    for (size_t i = 0; i + 1 < out.size(); i += 2)
        frames.push_back(out[i] == 0 && out[i + 1] == 0 ? kSilence
                                                        : TimeCodeFrame(out[i], out[i + 1]));
    return frames;
}

// "" when the two agree, else where and how they first differ.
inline std::string FirstDifference(const std::vector<int64_t>& got,
                                   const std::vector<int64_t>& want) {
    for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        const bool inGot = i < got.size();
        const bool inWant = i < want.size();
        if (!inGot || !inWant || got[i] != want[i])
            return "output frame " + std::to_string(i) + ": got " +
                   (inGot ? std::to_string(got[i]) : "nothing") + ", want " +
                   (inWant ? std::to_string(want[i]) : "nothing");
    }
    return "";
}

} // namespace testsupport
