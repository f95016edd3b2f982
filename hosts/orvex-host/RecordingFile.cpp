#include "hosts/orvex-host/RecordingFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace host {

namespace {

// 65,536 stereo frames: a write a second and a half of sound, where a step of virtual time
// mixes 2 ms.
constexpr size_t kBlockBytes = size_t(65536) * 2 * sizeof(int16_t);
constexpr int kChannels = 2;

RecordingFile& Of(void* self) {
    return *static_cast<RecordingFile*>(self);
}

// Worded as libsndfile words the errors of its own open, which this one replaces.
std::string OpenError(int error) {
    if (error == EINVAL)
        return "not a regular file";
    return std::string("System error : ") + std::strerror(error) + ".";
}

} // namespace

RecordingFile::~RecordingFile() {
    if (sound_ != nullptr)
        sf_close(sound_);
}

bool RecordingFile::Open(const std::string& path, int rate, std::string& error) {
    path_ = path;
    if (const int failure = file_.Open(path); failure != 0) {
        error = "cannot record to " + path + ": " + OpenError(failure);
        return false;
    }
    // As a rewrite in place would, where that is allowed.
    file_.TakeOwnerAndMode();
    block_.resize(kBlockBytes);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SF_VIRTUAL_IO io{&RecordingFile::Length, &RecordingFile::Seek, &RecordingFile::Read,
                     &RecordingFile::Append, &RecordingFile::Tell};
    sound_ = sf_open_virtual(&io, SFM_WRITE, &info, this);
    if (sound_ == nullptr) {
        error = "cannot record to " + path + ": " + sf_strerror(nullptr);
        file_.Discard();
        return false;
    }
    return true;
}

void RecordingFile::Write(const int16_t* frames, size_t count) {
    if (sound_ != nullptr && error_ == 0)
        sf_writef_short(sound_, frames, sf_count_t(count));
}

bool RecordingFile::Finish(std::string& error) {
    if (sound_ != nullptr) {
        // The close writes the header's lengths at the start; a header it could not write is
        // a failed recording too.
        if (sf_close(sound_) != 0 && error_ == 0)
            error_ = EIO;
        sound_ = nullptr;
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
    blockAt_ += sf_count_t(used_);
    used_ = 0;
}

sf_count_t RecordingFile::Length(void* self) {
    RecordingFile& file = Of(self);
    return std::max(file.length_, file.blockAt_ + sf_count_t(file.used_));
}

sf_count_t RecordingFile::Seek(sf_count_t offset, int whence, void* self) {
    RecordingFile& file = Of(self);
    const sf_count_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? Tell(self) : Length(self);
    file.Flush();
    file.blockAt_ = std::max<sf_count_t>(0, from + offset);
    return file.blockAt_;
}

sf_count_t RecordingFile::Read(void* bytes, sf_count_t count, void* self) {
    RecordingFile& file = Of(self);
    file.Flush();
    const ssize_t n = ::pread(file.file_.Descriptor(), bytes, size_t(count), off_t(file.blockAt_));
    if (n <= 0)
        return 0;
    file.blockAt_ += n;
    return n;
}

sf_count_t RecordingFile::Append(const void* bytes, sf_count_t count, void* self) {
    RecordingFile& file = Of(self);
    const char* from = static_cast<const char*>(bytes);
    sf_count_t left = count;
    while (left > 0) {
        const size_t take = std::min(size_t(left), file.block_.size() - file.used_);
        std::memcpy(file.block_.data() + file.used_, from, take);
        file.used_ += take;
        from += take;
        left -= sf_count_t(take);
        file.length_ = std::max(file.length_, file.blockAt_ + sf_count_t(file.used_));
        if (file.used_ == file.block_.size())
            file.Flush();
    }
    // Every byte is taken; a failed write is kept and told at the end.
    return count;
}

sf_count_t RecordingFile::Tell(void* self) {
    RecordingFile& file = Of(self);
    return file.blockAt_ + sf_count_t(file.used_);
}

} // namespace host
