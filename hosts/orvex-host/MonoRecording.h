#pragma once

// A recording as the beat-map drafting reads it: one channel (the file's channels averaged) of
// float samples at the file's own rate.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct MonoRecording {
    uint32_t rate = 0;
    std::vector<float> samples;

    int64_t Frames() const { return int64_t(samples.size()); }
    double Seconds() const { return rate ? double(samples.size()) / rate : 0.0; }
};

// Decodes `path` with the audio library, as a load would (WAV, MP3, ...): nothing, with a
// reason in `error`, when it is not a sound the library opens. Starts the library without an
// output device when no other part of the process has started it, and shuts it down again.
std::optional<MonoRecording> ReadMonoRecording(const std::string& path, std::string& error);

} // namespace host
