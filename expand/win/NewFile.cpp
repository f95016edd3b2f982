// A new file on Windows: always a named temporary "<destination>.partial-<process id>" beside
// the destination (Windows has no unnamed files), put into place by MoveFileEx without
// MOVEFILE_REPLACE_EXISTING, which refuses a name that anything holds already.
#include "expand/NewFile.h"

#include "platform/shell/Temporaries.h"
#include "platform/shell/win/SystemError.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace expand {

NewFile::~NewFile() {
    Discard();
}

std::string NewFile::TemporaryName(const std::string& destination) {
    return destination + kTemporaryInfix + std::to_string(GetCurrentProcessId());
}

int NewFile::Open(const std::string& destination, TemporaryKind /*kind*/) {
    Discard();
    destination_ = destination;
    shell::RemoveStaleTemporaries(destination, kTemporaryInfix);
    const std::string temporary = TemporaryName(destination);
    fd_ = ::_open(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                  _S_IREAD | _S_IWRITE);
    if (fd_ < 0)
        return errno;
    temporary_ = temporary;
    return 0;
}

int NewFile::Publish() {
    if (fd_ < 0)
        return EBADF;
    int error = ::_close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    bool moved = false;
    if (error == 0) {
        moved = MoveFileExA(temporary_.c_str(), destination_.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        error = moved ? 0 : shell::ErrnoOfSystemError(GetLastError());
    }
    if (!moved)
        DeleteFileA(temporary_.c_str());
    temporary_.clear();
    return error;
}

void NewFile::Discard() {
    if (fd_ >= 0)
        ::_close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        DeleteFileA(temporary_.c_str());
    temporary_.clear();
}

} // namespace expand
