#include "expand/WavOutput.h"

#include "platform/shell/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace expand {

namespace {

constexpr size_t kHeaderBytes = 44;
constexpr off_t kRiffSizeAt = 4;
constexpr off_t kDataSizeAt = 40;

bool WriteAt(int fd, off_t at, uint32_t value) {
    const uint8_t field[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    return ::pwrite(fd, field, sizeof field, at) == ssize_t(sizeof field);
}

} // namespace

Destination Probe(const std::string& path) {
    struct stat st;
    if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Destination::Absent : Destination::Unreadable;
    // Asked of the permissions rather than by opening, so no special file is ever opened.
    return ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0 ? Destination::Readable
                                                                      : Destination::Unreadable;
}

bool WavOutput::Open(const std::string& destination, const BASS_CHANNELINFO& info) {
    destination_ = destination;
    if (file_.Open(destination) != 0)
        return false;
    uint8_t header[kHeaderBytes];
    WriteWavHeader(header, info);
    ok_ = shell::WriteAll(file_.Descriptor(), header, sizeof header);
    size_ = sizeof header;
    return ok_;
}

bool WavOutput::Append(const uint8_t* data, size_t bytes) {
    ok_ = ok_ && shell::WriteAll(file_.Descriptor(), data, bytes);
    size_ += bytes;
    return ok_;
}

bool WavOutput::Restart() {
    const int fd = file_.Descriptor();
    ok_ = ok_ && ::ftruncate(fd, off_t(kHeaderBytes)) == 0 &&
          ::lseek(fd, off_t(kHeaderBytes), SEEK_SET) == off_t(kHeaderBytes);
    size_ = kHeaderBytes;
    return ok_;
}

Outcome WavOutput::Finish() {
    const int fd = file_.Descriptor();
    // Past what the header's fields hold (a sound of some 6.7 hours), the most they hold, as the
    // recordings' header says it, so that a reader still finds the samples.
    const uint64_t data = std::min<uint64_t>(size_ - kHeaderBytes, 0xFFFFFFFFu - kHeaderBytes);
    ok_ = ok_ && WriteAt(fd, kRiffSizeAt, uint32_t(data + kHeaderBytes - 8)) &&
          WriteAt(fd, kDataSizeAt, uint32_t(data));
    if (!ok_)
        return Outcome::CannotSave; // the unfinished file goes with `file_`
    const int placed = file_.Publish();
    if (placed == 0)
        return Outcome::Expanded;
    // Something took the name while the sound was decoded: it stays, and is reported as it
    // would have been had it been there from the start.
    if (placed == EEXIST && Probe(destination_) == Destination::Readable)
        return Outcome::DestinationExists;
    return Outcome::CannotSave;
}

} // namespace expand
