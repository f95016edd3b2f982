// Rewriting a shared small file on Windows: the new content goes to "<file>.partial-<process
// id>" beside it, which then takes the file's place in one step (MoveFileEx replacing, written
// through); where that cannot be done (a folder that may not be written), the file itself is
// rewritten. A name that is a folder stays untouched.
#include "platform/shell/FileReplacement.h"

#include "platform/shell/Temporaries.h"

#include <windows.h>

#include <string>

namespace shell {
namespace {

constexpr const char* kPartialMark = ".partial-";

bool WriteWhole(const std::string& path, std::string_view bytes, DWORD disposition) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                    written == bytes.size() && FlushFileBuffers(file);
    CloseHandle(file);
    return ok;
}

} // namespace

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        return false;
    RemoveStaleTemporaries(path, kPartialMark);
    const std::string temporary = path + kPartialMark + std::to_string(GetCurrentProcessId());
    if (WriteWhole(temporary, bytes, CREATE_NEW)) {
        if (MoveFileExA(temporary.c_str(), path.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        DeleteFileA(temporary.c_str());
    }
    return WriteWhole(path, bytes, CREATE_ALWAYS);
}

} // namespace shell
