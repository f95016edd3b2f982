#include "hosts/orvex-host/RecordingFile.h"

#include "platform/audio/WavLayout.h"
#include "platform/shell/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace host {

namespace {

// 65,536 stereo frames: a write a second and a half of sound, where a step of virtual time
// mixes 2 ms.
constexpr size_t kBlockBytes = size_t(65536) * 2 * sizeof(int16_t);
constexpr uint16_t kChannels = 2;
constexpr size_t kFrameBytes = kChannels * sizeof(int16_t);

// Worded as the errors of the sound file library's own open were, which this one replaced.
std::string OpenError(int error) {
    if (error == EINVAL)
        return "not a regular file";
    return std::string("System error : ") + std::strerror(error) + ".";
}

} // namespace

bool RecordingFile::Open(const std::string& path, int rate, std::string& error,
                         uint64_t expectedFrames) {
    path_ = path;
    if (const int failure = file_.Open(path); failure != 0) {
        error = "cannot record to " + path + ": " + OpenError(failure);
        return false;
    }
    // As a rewrite in place would, where that is allowed.
    file_.TakeOwnerAndMode();
    // Taken in one piece, the room costs the writes less than block by block. Where the file
    // system cannot, or has not the room, the writes go on as without it and say so themselves;
    // a part taken before a failure is given back with the rest.
    if (expectedFrames > 0 && expectedFrames < (uint64_t(1) << 40)) {
        (void)shell::ReserveRoom(file_.Descriptor(),
                                 audio::kPcmWavHeaderBytes + expectedFrames * kFrameBytes);
        preallocated_ = true;
    }
    open_ = true;
    rate_ = uint32_t(rate);
    block_.resize(kBlockBytes / sizeof(int16_t));
    // The header goes first with the first block; its sizes are filled in at the end.
    const auto header = audio::PcmWavHeader(rate_, kChannels, 0);
    std::memcpy(Block(), header.data(), header.size());
    used_ = header.size();
    return true;
}

int16_t* RecordingFile::Room(size_t& frames) {
    if (!open_ || error_ != 0)
        return nullptr;
    if (kBlockBytes - used_ < kFrameBytes)
        Flush();
    frames = std::min(frames, (kBlockBytes - used_) / kFrameBytes);
    // The header's 44 bytes keep every frame of the block on a frame's boundary.
    return block_.data() + used_ / sizeof(int16_t);
}

void RecordingFile::Added(size_t frames) {
    used_ += frames * kFrameBytes;
    frames_ += frames;
    if (used_ == kBlockBytes)
        Flush();
}

bool RecordingFile::Finish(std::string& error) {
    if (open_) {
        Flush();
        // A header that could not be written is a failed recording too.
        const auto header = audio::PcmWavHeader(rate_, kChannels, frames_);
        WriteAt(header.data(), header.size(), 0);
        // Room taken beyond what was written goes back; the size itself stays.
        if (preallocated_ && error_ == 0)
            shell::GiveBackRoom(file_.Descriptor(), blockAt_);
        open_ = false;
    }
    const int failure = error_ != 0 ? error_ : file_.Commit();
    if (failure != 0) {
        file_.Discard();
        error = "cannot record to " + path_ + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

void RecordingFile::Flush() {
    WriteAt(Block(), used_, blockAt_);
    blockAt_ += used_;
    used_ = 0;
}

void RecordingFile::WriteAt(const void* bytes, size_t count, uint64_t at) {
    const char* from = static_cast<const char*>(bytes);
    size_t done = 0;
    while (error_ == 0 && done < count) {
        const ssize_t n = ::pwrite(file_.Descriptor(), from + done, count - done, off_t(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error_ = n < 0 ? errno : EIO;
        else
            done += size_t(n);
    }
}

} // namespace host
