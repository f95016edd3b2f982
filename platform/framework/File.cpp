/*
 * Wraps one C stream for reading, where a file that is not open acts as an empty one: length 0 and
 * nothing read.
 */
#include "platform/framework/File.h"

#include "platform/shell/RegularFile.h"

#include <cerrno>
#include <sys/stat.h>

namespace framework {

bool File::Open(const std::string& path) {
    Close();
    // A folder, a FIFO or a device is no companion file: it is absent.
    file_ = shell::OpenRegularFileStream(path);
    return file_ != nullptr;
}

uint64_t File::GetLength() const {
    struct stat info {};
    if (file_ == nullptr || fstat(fileno(file_), &info) != 0)
        return 0;
    return uint64_t(info.st_size);
}

size_t File::Read(void* buffer, size_t count) {
    if (file_ == nullptr)
        return 0;
    return std::fread(buffer, 1, count, file_);
}

std::vector<uint8_t> File::ReadAll() {
    std::vector<uint8_t> bytes;
    if (file_ == nullptr)
        return bytes;
    std::rewind(file_);
    bytes.resize(size_t(GetLength()));
    // Trims the buffer to what was really read, which can be less than the length if the file
    // shrank or a read failed.
    bytes.resize(Read(bytes.data(), bytes.size()));
    return bytes;
}

bool File::Missing(const std::string& path) {
    struct stat info {};
    // Only these two errors show absence; another failure, such as EACCES, leaves the answer
    // false.
    return stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

void File::Close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

} // namespace framework
