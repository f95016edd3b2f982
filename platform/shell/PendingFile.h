#pragma once

// A file written under no name of its own that takes the place of its destination only once it
// is complete, so that a failed or killed writer leaves the earlier file as it was.
//
// The bytes go to an unnamed file in the destination's folder (O_TMPFILE); committing links it
// in beside the destination and renames it over it in one step. Where the file system has no
// unnamed files, the temporary is "<destination>.tmp<process id>" from the start. Opening one
// first removes the temporaries of that destination whose process is gone. A symbolic link
// is followed to the file it names, which is replaced while the link stays a link. A name that
// exists as anything but a regular file is refused and left untouched.

#include "platform/shell/RegularFile.h"

#include <string>
#include <sys/stat.h>

namespace shell {

class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Opens the temporary for `destination`. Returns 0 or the errno value of the failure:
    // EISDIR for a folder, EINVAL for another kind of file, ELOOP for a loop of links.
    int Open(const std::string& destination);

    // The temporary's descriptor, open for writing; -1 when not open.
    int Descriptor() const { return file_.Get(); }
    // The file the temporary will replace (the end of the destination's links).
    const std::string& Target() const { return target_; }
    // The earlier file, when there was one.
    const struct stat* Existing() const { return exists_ ? &existing_ : nullptr; }

    // Gives the new file the earlier one's owner and mode (the mode also where the owner is not
    // allowed). False when either is refused.
    bool TakeOwnerAndMode();

    // Closes the file (on disk first when `sync`) and puts it in the target's place; with
    // `keepExisting`, only where nothing has that name (EEXIST otherwise, also for a file that
    // appeared meanwhile). Returns 0 or the errno value of the failure, after which nothing is
    // changed and nothing left.
    int Commit(bool sync = false, bool keepExisting = false);

    // Drops what was written.
    void Discard();

private:
    int PutInPlace(bool sync, bool keepExisting);

    FileDescriptor file_;
    std::string target_;
    std::string temporary_; // the temporary's name, once it has one
    struct stat existing_ {};
    bool exists_ = false;
};

// Writes `bytes` as the whole content of `path` through a PendingFile. Returns 0 or errno.
int WriteWholeFile(const std::string& path, const void* bytes, size_t count);

// The file a chain of symbolic links ends at; where the last link dangles, the name it gives.
// A chain longer than the kernel follows comes back still a link.
std::string FollowLinks(std::string path);

} // namespace shell
