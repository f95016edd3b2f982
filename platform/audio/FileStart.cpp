/*
 * Sorts a file by at most two positioned reads: its first ten bytes, then, behind a complete ID3v2
 * header, the two bytes that follow the tag.
 */
#include "platform/audio/FileStart.h"

#include <cstddef>
#include <sys/types.h>
#include <unistd.h>

namespace audio::detail {
namespace {

constexpr size_t kId3HeaderBytes = 10;
constexpr unsigned char kId3FooterFlag = 0x10;

bool IsFrameSync(const unsigned char* bytes) {
    return bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
}

} // namespace

FileStart ReadFileStart(int fd) {
    unsigned char head[kId3HeaderBytes] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    if (got >= 2 && IsFrameSync(head))
        return FileStart::MpegFrames;
    // A failed read (-1) and an empty file (0) both end here as Other.
    if (got < 3 || head[0] != 'I' || head[1] != 'D' || head[2] != '3')
        return FileStart::Other;
    if (got < ssize_t(kId3HeaderBytes))
        return FileStart::Id3Tag;
    // The tag's size: four bytes of seven bits, after its header, before its footer if any.
    const off_t size = off_t(head[6] & 0x7F) << 21 | off_t(head[7] & 0x7F) << 14 |
                       off_t(head[8] & 0x7F) << 7 | off_t(head[9] & 0x7F);
    // Size bytes 0, 0, 2, 1 give 257, so the next read is at 267, or 277 with a footer.
    const off_t after =
        off_t(kId3HeaderBytes) + size + ((head[5] & kId3FooterFlag) ? off_t(kId3HeaderBytes) : 0);
    unsigned char next[2] = {};
    // A tag that runs to or past the file's end reads short and stays Id3Tag.
    if (::pread(fd, next, sizeof next, after) == ssize_t(sizeof next) && IsFrameSync(next))
        return FileStart::MpegFrames;
    return FileStart::Id3Tag;
}

} // namespace audio::detail
