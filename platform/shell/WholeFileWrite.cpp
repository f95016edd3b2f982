// A whole file written through a pending file, on every platform.
#include "platform/shell/PendingFile.h"

#include <cerrno>

namespace shell {

int WriteWholeFile(const std::string& path, const void* bytes, size_t count) {
    PendingFile file;
    if (const int error = file.Open(path); error != 0)
        return error;
    if (!WriteAll(file.Descriptor(), bytes, count))
        return errno;
    return file.Commit();
}

} // namespace shell
