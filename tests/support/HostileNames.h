#pragma once

// Things that can stand at the name an operation means to create, and what a folder holds
// before and after it: an operation that must never replace what is there is checked by
// comparing the folder's snapshots.

#include <ctime>
#include <map>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

enum class Hostile {
    UnreadableFile, // a file of mode 000
    WriteOnlyFile,  // a file of mode 200
    DanglingLink,   // a symbolic link to a name that does not exist
    LinkToFile,     // a symbolic link to a readable file beside it
    Folder,
    Fifo,
};

struct HostileCase {
    Hostile kind;
    const char* name;
};

// Every kind, once.
const std::vector<HostileCase>& HostileCases();

// Puts `kind` at `path`; a link's target goes beside it (under the name path + ".target").
void MakeHostile(Hostile kind, const std::string& path);

// Whether this process may read what MakeHostile put there (root reads a file of mode 000).
bool ReadableByThisUser(Hostile kind);

// What stands at one name, not following a link: type and mode, identity, size, modification
// time, a link's target and a regular file's bytes (when this process may read them).
struct NameSnapshot {
    mode_t mode = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    std::string linkTarget;
    std::string bytes;
    bool operator==(const NameSnapshot& other) const;
};
std::ostream& operator<<(std::ostream& out, const NameSnapshot& snapshot);

// Every entry of a folder by name.
std::map<std::string, NameSnapshot> SnapshotFolder(const std::string& folder);

// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder);

} // namespace testsupport
