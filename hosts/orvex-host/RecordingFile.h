#pragma once

// A recording being written: a 16-bit WAV (stereo unless asked otherwise) that goes to the disk
// in large blocks, into a file that takes the place of its name only once it is complete, so
// that a run that fails or is killed leaves the earlier file as it was. Every write is checked;
// the first failure is kept and reported when the recording ends. The WAV's own bytes come from
// the platform's format (RecordingFormat.h); this class is the file they go through.

#include "platform/shell/PendingFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

class RecordingFormat;

class RecordingFile {
public:
    RecordingFile();
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // Starts the recording of `path` at `rate` frames a second. False with `error` set.
    bool Open(const std::string& path, int rate, std::string& error, int channels = 2);

    // Adds `count` interleaved frames.
    void Write(const int16_t* frames, size_t count);

    // A write has failed: nothing more will reach the file.
    bool Failed() const { return error_ != 0; }

    // Completes the file and gives it its name. False with `error` set, the earlier file then
    // untouched.
    bool Finish(std::string& error);

    // The file as the format sees it: bytes appended at the current place (all taken; a failed
    // write is kept for the end), the place moved anywhere, and what was written read back.
    int64_t Length() const;
    int64_t Seek(int64_t offset, int whence);
    int64_t Read(void* bytes, int64_t count);
    int64_t Append(const void* bytes, int64_t count);
    int64_t Tell() const;

private:
    void Flush();

    std::string path_;
    shell::PendingFile file_;
    std::unique_ptr<RecordingFormat> format_;
    std::vector<char> block_;
    size_t used_ = 0;     // bytes of the block not written yet
    int64_t blockAt_ = 0; // where in the file the block goes
    int64_t length_ = 0;  // of the file, as written so far
    int error_ = 0;       // errno of the first failed write
};

} // namespace host
