#include "hosts/orvex-host/RecordingFile.h"

#include "hosts/orvex-host/RecordingFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace host {

namespace {

// 65,536 stereo frames: a write a second and a half of sound, where a step of virtual time
// mixes 2 ms.
constexpr size_t kBlockBytes = size_t(65536) * 2 * sizeof(int16_t);

// Worded as libsndfile words the errors of its own open, which this one replaces.
std::string OpenError(int error) {
    if (error == EINVAL)
        return "not a regular file";
    return std::string("System error : ") + std::strerror(error) + ".";
}

} // namespace

RecordingFile::RecordingFile() = default;

RecordingFile::~RecordingFile() = default;

bool RecordingFile::Open(const std::string& path, int rate, std::string& error, int channels) {
    path_ = path;
    if (const int failure = file_.Open(path); failure != 0) {
        error = "cannot record to " + path + ": " + OpenError(failure);
        return false;
    }
    // As a rewrite in place would, where that is allowed.
    file_.TakeOwnerAndMode();
    block_.resize(kBlockBytes);
    std::string why;
    format_ = StartRecordingFormat(*this, rate, channels, why);
    if (format_ == nullptr) {
        error = "cannot record to " + path + ": " + why;
        file_.Discard();
        return false;
    }
    return true;
}

void RecordingFile::Write(const int16_t* frames, size_t count) {
    if (format_ != nullptr && error_ == 0)
        format_->Write(frames, count);
}

bool RecordingFile::Finish(std::string& error) {
    if (format_ != nullptr) {
        // The format writes the header's lengths at the start; a header it could not write is
        // a failed recording too.
        if (!format_->Finish() && error_ == 0)
            error_ = EIO;
        format_.reset();
    }
    Flush();
    const int failure = error_ != 0 ? error_ : file_.Commit();
    if (failure != 0) {
        file_.Discard();
        error = "cannot record to " + path_ + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

void RecordingFile::Flush() {
    size_t done = 0;
    while (error_ == 0 && done < used_) {
        const ssize_t n = ::pwrite(file_.Descriptor(), block_.data() + done, used_ - done,
                                   off_t(blockAt_) + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error_ = n < 0 ? errno : EIO;
        else
            done += size_t(n);
    }
    blockAt_ += int64_t(used_);
    used_ = 0;
}

int64_t RecordingFile::Length() const {
    return std::max(length_, blockAt_ + int64_t(used_));
}

int64_t RecordingFile::Seek(int64_t offset, int whence) {
    const int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? Tell() : Length();
    Flush();
    blockAt_ = std::max<int64_t>(0, from + offset);
    return blockAt_;
}

int64_t RecordingFile::Read(void* bytes, int64_t count) {
    Flush();
    const ssize_t n = ::pread(file_.Descriptor(), bytes, size_t(count), off_t(blockAt_));
    if (n <= 0)
        return 0;
    blockAt_ += n;
    return n;
}

int64_t RecordingFile::Append(const void* bytes, int64_t count) {
    const char* from = static_cast<const char*>(bytes);
    int64_t left = count;
    while (left > 0) {
        const size_t take = std::min(size_t(left), block_.size() - used_);
        std::memcpy(block_.data() + used_, from, take);
        used_ += take;
        from += take;
        left -= int64_t(take);
        length_ = std::max(length_, blockAt_ + int64_t(used_));
        if (used_ == block_.size())
            Flush();
    }
    // Every byte is taken; a failed write is kept and told at the end.
    return count;
}

int64_t RecordingFile::Tell() const {
    return blockAt_ + int64_t(used_);
}

} // namespace host
