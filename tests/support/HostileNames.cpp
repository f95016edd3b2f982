/*
 * Puts awkward entries at a path and records what a folder holds, so that a test can compare the
 * folder before and after an operation. MakeHostile creates one kind of entry. SnapshotFolder
 * takes the sorted list from FolderNames and stores one NameSnapshot for each entry it can
 * examine, and two such maps are compared with the snapshots' own equality.
 */
#include "tests/support/HostileNames.h"

#include "tests/support/TempDir.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

const std::vector<HostileCase>& HostileCases() {
    static const std::vector<HostileCase> cases = {
        {Hostile::UnreadableFile, "file of mode 000"},
        {Hostile::WriteOnlyFile, "file of mode 200"},
        {Hostile::DanglingLink, "dangling link"},
        {Hostile::LinkToFile, "link to a file"},
        {Hostile::Folder, "folder"},
        {Hostile::Fifo, "FIFO"},
    };
    return cases;
}

void MakeHostile(Hostile kind, const std::string& path) {
    bool made = true;
    switch (kind) {
    case Hostile::UnreadableFile:
    case Hostile::WriteOnlyFile:
        WriteFile(path, "an older file");
        // The content is written first, because the new mode may stop this process from opening
        // the file again.
        made = ::chmod(path.c_str(), kind == Hostile::UnreadableFile ? 0 : 0200) == 0;
        break;
    case Hostile::DanglingLink:
        // Nothing is created at the target, so following the link fails while lstat still finds
        // the link itself.
        made = ::symlink((path + ".target").c_str(), path.c_str()) == 0;
        break;
    case Hostile::LinkToFile:
        WriteFile(path + ".target", "the link's target");
        made = ::symlink((path + ".target").c_str(), path.c_str()) == 0;
        break;
    case Hostile::Folder:
        made = ::mkdir(path.c_str(), 0755) == 0;
        break;
    case Hostile::Fifo:
        made = ::mkfifo(path.c_str(), 0644) == 0;
        break;
    }
    if (!made)
        throw std::runtime_error("cannot make the hostile name " + path);
}

bool ReadableByThisUser(Hostile kind) {
    switch (kind) {
    case Hostile::UnreadableFile:
    case Hostile::WriteOnlyFile:
        return ::geteuid() == 0;
    case Hostile::DanglingLink:
        return false;
    default:
        return true;
    }
}

bool NameSnapshot::operator==(const NameSnapshot& other) const {
    // The inode reveals a file replaced by an identical copy. Access time is left out, so merely
    // reading a file between two snapshots does not make them differ.
    return mode == other.mode && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           linkTarget == other.linkTarget && bytes == other.bytes;
}

std::ostream& operator<<(std::ostream& out, const NameSnapshot& s) {
    // The stream goes back to decimal after the mode, or the inode and size would print in octal
    // too. Snapshots that differ only in bytes or modification time print alike.
    return out << "{mode " << std::oct << s.mode << std::dec << ", inode " << s.inode << ", "
               << s.size << " bytes" << (s.linkTarget.empty() ? "" : ", -> " + s.linkTarget) << "}";
}

std::map<std::string, NameSnapshot> SnapshotFolder(const std::string& folder) {
    std::map<std::string, NameSnapshot> names;
    for (const std::string& name : FolderNames(folder)) {
        const std::string path = folder + "/" + name;
        struct stat st;
        // An entry that vanished since the listing is left out instead of ending the snapshot.
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        NameSnapshot s;
        s.mode = st.st_mode;
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.modified = st.st_mtim;
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
            // readlink adds no terminator and returns -1 on failure, so the length comes from n,
            // and a failure leaves an empty target.
            s.linkTarget.assign(target, size_t(std::max<ssize_t>(n, 0)));
        } else if (S_ISREG(st.st_mode)) {
            // Only regular files are opened, since opening a FIFO for reading could block until a
            // writer comes.
            s.bytes = ReadFile(path); // empty when this process may not read it
        }
        names[name] = s;
    }
    return names;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, just as an empty one does.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testsupport
