#pragma once

// A recording being written: a 16-bit stereo WAV that goes to the disk in large blocks, into a
// file that takes the place of its name only once it is complete, so that a run that fails or
// is killed leaves the earlier file as it was. Every write is checked; the first failure is
// kept and reported when the recording ends. The header is our own (the one the engine's own
// WAV writers put), so that a render needs no sound file library.

#include "platform/shell/PendingFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class RecordingFile {
public:
    RecordingFile() = default;
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // Starts the recording of `path` at `rate` frames a second. With `expectedFrames`, the
    // length it is expected to reach, its room on the disk is taken at once, as one piece
    // (what is not used is given back at the end). False with `error` set.
    bool Open(const std::string& path, int rate, std::string& error, uint64_t expectedFrames = 0);

    // Room for up to `frames` interleaved stereo frames at the end of the recording, for a
    // mixer to write into in place (at least one frame); Added() then takes those it wrote.
    // Null once a write has failed.
    int16_t* Room(size_t& frames);
    void Added(size_t frames);

    // A write has failed: nothing more will reach the file.
    bool Failed() const { return error_ != 0; }

    // Completes the file and gives it its name. False with `error` set, the earlier file then
    // untouched.
    bool Finish(std::string& error);

private:
    void Flush();
    void WriteAt(const void* bytes, size_t count, uint64_t at);
    char* Block() { return reinterpret_cast<char*>(block_.data()); }

    std::string path_;
    shell::PendingFile file_;
    bool open_ = false;
    bool preallocated_ = false;
    uint32_t rate_ = 0;
    std::vector<int16_t> block_; // the header, then samples, as they go to the file
    size_t used_ = 0;            // bytes of the block not written yet
    uint64_t blockAt_ = 0;       // where in the file the block goes
    uint64_t frames_ = 0;        // taken so far
    int error_ = 0;              // errno of the first failed write
};

} // namespace host
