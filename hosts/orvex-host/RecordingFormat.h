#pragma once

// The bytes of a 16-bit PCM WAV as a recording writes them through its file: libsndfile's on
// Linux (SndfileRecordingFormat.cpp), the same header written directly on Windows
// (win/WavRecordingFormat.cpp), so that both platforms' recordings are equal byte for byte.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace host {

class RecordingFile;

class RecordingFormat {
public:
    virtual ~RecordingFormat() = default;
    // Adds `count` interleaved frames.
    virtual void Write(const int16_t* frames, size_t count) = 0;
    // Writes what the header could not know before the end (its sizes). False when it could
    // not be written.
    virtual bool Finish() = 0;
};

// The format started on `file` (its header written): null with `error` set, worded as
// libsndfile words the failures of its open.
std::unique_ptr<RecordingFormat> StartRecordingFormat(RecordingFile& file, int rate, int channels,
                                                      std::string& error);

} // namespace host
