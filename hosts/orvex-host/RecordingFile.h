#pragma once

// A recording being written: a 16-bit stereo WAV that goes to the disk in large blocks, into a
// file that takes the place of its name only once it is complete, so that a run that fails or
// is killed leaves the earlier file as it was. Every write is checked; the first failure is
// kept and reported when the recording ends.

#include "platform/shell/PendingFile.h"

#include <cstdint>
#include <sndfile.h>
#include <string>
#include <vector>

namespace host {

class RecordingFile {
public:
    RecordingFile() = default;
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // Starts the recording of `path` at `rate` frames a second. False with `error` set.
    bool Open(const std::string& path, int rate, std::string& error);

    // Adds `count` interleaved stereo frames.
    void Write(const int16_t* frames, size_t count);

    // A write has failed: nothing more will reach the file.
    bool Failed() const { return error_ != 0; }

    // Completes the file and gives it its name. False with `error` set, the earlier file then
    // untouched.
    bool Finish(std::string& error);

private:
    static sf_count_t Length(void* self);
    static sf_count_t Seek(sf_count_t offset, int whence, void* self);
    static sf_count_t Read(void* bytes, sf_count_t count, void* self);
    static sf_count_t Append(const void* bytes, sf_count_t count, void* self);
    static sf_count_t Tell(void* self);
    void Flush();

    std::string path_;
    shell::PendingFile file_;
    SNDFILE* sound_ = nullptr;
    std::vector<char> block_;
    size_t used_ = 0;        // bytes of the block not written yet
    sf_count_t blockAt_ = 0; // where in the file the block goes
    sf_count_t length_ = 0;  // of the file, as written so far
    int error_ = 0;          // errno of the first failed write
};

} // namespace host
