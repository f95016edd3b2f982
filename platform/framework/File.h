#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace framework {

// A byte file opened for reading, as the control's readers use one: open by path (a file that
// does not open is simply absent), its length, one read of the whole file, close.
class File {
public:
    File() = default;
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }
    uint64_t GetLength() const;
    // Reads up to `count` bytes at the current position; returns how many were read.
    size_t Read(void* buffer, size_t count);
    // The whole file from its start, bounded by its length.
    std::vector<uint8_t> ReadAll();
    void Close();

    // Whether nothing at all goes by `path`, a link followed (a link to nothing is missing). A
    // file that does not open may still be there: without read permission, or behind a folder
    // that may not be searched.
    static bool Missing(const std::string& path);

private:
    std::FILE* file_ = nullptr;
};

} // namespace framework
