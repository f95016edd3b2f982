#include "hosts/orvex-host/AtomicFileWrite.h"

#include "platform/shell/PendingFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace host {

std::string WriteFileAtomically(const std::string& path, std::string_view bytes, bool replace) {
    // Whatever has the name (a folder, a FIFO, a link to nothing) is there, and stays.
    std::error_code unknown;
    if (!replace && std::filesystem::exists(std::filesystem::symlink_status(path, unknown)))
        return path + " exists";
    shell::PendingFile file;
    if (const int error = file.Open(path); error != 0)
        return "cannot create a file beside " + path + ": " + std::strerror(error);
    // A companion file is as readable as any other, and a rewritten one keeps its mode.
    file.TakeOwnerAndMode();
    if (!shell::WriteAll(file.Descriptor(), bytes.data(), bytes.size())) {
        return "cannot write " + path + ": " + std::strerror(errno);
    }
    // The bytes reach the disk before the name points at them.
    const int error = file.Commit(true, !replace);
    if (error == EEXIST)
        return path + " exists";
    if (error != 0)
        return "cannot write " + path + ": " + std::strerror(error);
    return {};
}

} // namespace host
