// A pending file on Windows, which has no unnamed files: the temporary is always
// "<destination>.tmp<process id>" beside it, put in the destination's place by MoveFileEx
// (replacing, or refusing a taken name when the earlier file is to be kept). Links are not
// followed: the destination is the name given. Owners and modes are the folder's (a new file
// takes the folder's permissions), so there is nothing to carry over.
#include "platform/shell/PendingFile.h"

#include "platform/shell/Temporaries.h"
#include "platform/shell/win/SystemError.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace shell {
namespace {

constexpr std::string_view kTemporaryInfix = ".tmp";

std::string TemporaryOf(const std::string& target) {
    return target + std::string(kTemporaryInfix) + std::to_string(GetCurrentProcessId());
}

} // namespace

std::string FollowLinks(std::string path) {
    return path;
}

PendingFile::~PendingFile() {
    Discard();
}

int PendingFile::Open(const std::string& destination) {
    Discard();
    target_ = destination;
    exists_ = ::stat(target_.c_str(), &existing_) == 0;
    if (exists_ && !S_ISREG(existing_.st_mode))
        return S_ISDIR(existing_.st_mode) ? EISDIR : EINVAL;
    // A writer killed before its rename leaves its temporary.
    RemoveStaleTemporaries(target_, kTemporaryInfix);
    const std::string temporary = TemporaryOf(target_);
    const int flags = _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY;
    file_ = FileDescriptor(::_open(temporary.c_str(), flags, _S_IREAD | _S_IWRITE));
    if (!file_.IsOpen())
        return errno;
    temporary_ = temporary;
    return 0;
}

bool PendingFile::TakeOwnerAndMode() {
    return true;
}

int PendingFile::Commit(bool sync, bool keepExisting) {
    const int error = PutInPlace(sync, keepExisting);
    if (error != 0)
        Discard();
    return error;
}

int PendingFile::PutInPlace(bool sync, bool keepExisting) {
    if (!file_.IsOpen())
        return EBADF;
    if (sync && ::_commit(file_.Get()) != 0)
        return errno;
    if (::_close(file_.Release()) != 0)
        return errno;
    const DWORD how = MOVEFILE_WRITE_THROUGH | (keepExisting ? 0 : MOVEFILE_REPLACE_EXISTING);
    if (!MoveFileExA(temporary_.c_str(), target_.c_str(), how))
        return shell::ErrnoOfSystemError(GetLastError());
    temporary_.clear();
    return 0;
}

void PendingFile::Discard() {
    file_.Close();
    if (!temporary_.empty())
        DeleteFileA(temporary_.c_str());
    temporary_.clear();
}

} // namespace shell
