// The registry's calls over the store file: each change is one locked read-modify-write.

#include "platform/com/Registry.h"

#include "platform/com/detail/RegistryTree.h"
#include "platform/shell/AppData.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace com {

// What an HKEY points to: just a path, with no open file or tree node behind it. Calls resolve the
// path again in a freshly loaded store, so a handle whose key was deleted gets ERROR_KEY_DELETED,
// and works again if a key of that path is created anew.
struct RegistryKey {
    std::vector<std::string> path; // below the classes root
    bool predefined = false;
};

namespace {

using detail::RegistryNode;

// The root's path is empty, so it resolves to the tree's top node. It is a static object, and
// `predefined` keeps RegCloseKey from deleting it.
RegistryKey classesRoot{{}, true};

// A store larger than this is not one we wrote: refuse it rather than read without bound.
constexpr off_t kMaxStoreBytes = 64 << 20;
constexpr mode_t kStoreMode = 0644;

// The folder part of a path: "/a/b" gives "/a", "/b" gives "/", and "b" gives ".".
std::string Folder(const std::string& file) {
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
}

// The store as it is on disk: an empty one when the file does not exist yet.
long Load(const std::string& file, RegistryNode& root) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file counts as an empty store. If other failures did too, Change would go
        // on to replace a store it could not open with a nearly empty one.
        if (errno != ENOENT)
            return ERROR_ACCESS_DENIED;
        root = RegistryNode{};
        root.name = "HKEY_CLASSES_ROOT";
        return ERROR_SUCCESS;
    }
    struct stat info {};
    std::string text;
    long status = ERROR_SUCCESS;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxStoreBytes) {
        status = ERROR_BADDB;
    } else {
        text.resize(size_t(info.st_size));
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        text.resize(got);
    }
    ::close(fd);
    if (status != ERROR_SUCCESS)
        return status;
    auto parsed = detail::ParseRegistry(text);
    if (!parsed)
        return ERROR_BADDB;
    // `root` is assigned only once the whole text has parsed, so a refused store leaves the
    // caller's tree as it was.
    root = std::move(*parsed);
    return ERROR_SUCCESS;
}

// A single write may take only part of the text or be interrupted by a signal, so this goes on
// from where the last one stopped.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Replaces the store in one step: a reader sees the old file or the new one.
long Store(const std::string& file, const RegistryNode& root) {
    // The temporary file lies beside the store because a rename replaces its target in one step
    // only within one file system. mkstemp writes the chosen name into this string, which the
    // rename and the unlink then use.
    std::string temporary = file + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return ERROR_CANTWRITE;
    // mkstemp creates the file for its owner alone, so the mode is widened to let other users read
    // the store. The fsync has to come before the rename: otherwise a crash could leave the
    // store's name on a file whose contents had not reached the disk.
    const bool written = ::fchmod(fd, kStoreMode) == 0 &&
                         WriteAll(fd, detail::FormatRegistry(root)) && ::fsync(fd) == 0;
    // Closing can report a late write error, so its result counts as well.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return ERROR_CANTWRITE;
    }
    // Syncing the folder makes the rename itself last through a crash. A failure here is not
    // reported, as the new store is already in place.
    const int dir = ::open(Folder(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return ERROR_SUCCESS;
}

// Holds the writers' lock of one store for as long as it lives.
class WriterLock {
public:
    explicit WriterLock(const std::string& file) {
        shell::CreateFolder(Folder(file));
        // The lock is on a file of its own, because Store replaces the store file: a lock on that
        // would stay with the old file while the next writer locked the new one. flock waits for
        // the current holder, and it also keeps apart two threads of one process, as they open the
        // file separately.
        fd_ = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kStoreMode);
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    // Closing the descriptor gives up the lock. The lock file itself stays for the next writer.
    ~WriterLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    // The constructor reports nothing, so this must be checked before the store is changed.
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Walks down from `root`; an empty path gives `root` itself, and the first missing name gives
// null. The result points into the tree and is good only as long as that tree is.
RegistryNode* Resolve(RegistryNode& root, const std::vector<std::string>& path) {
    RegistryNode* node = &root;
    for (const auto& name : path)
        if ((node = node->Find(name)) == nullptr)
            return nullptr;
    return node;
}

// The full path of `subKey` below `parent`, or nothing for a malformed one.
std::optional<std::vector<std::string>> PathOf(HKEY parent, const std::string& subKey) {
    if (parent == nullptr)
        return std::nullopt;
    auto names = detail::SplitKeyPath(subKey);
    if (!names)
        return std::nullopt;
    // The parent's path is copied, so the new key does not depend on the parent's handle staying
    // open.
    std::vector<std::string> path = parent->path;
    path.insert(path.end(), names->begin(), names->end());
    return path;
}

// Runs `read` on the store as it is.
long Read(const std::function<long(RegistryNode&)>& read) {
    const std::string file = RegistryFilePath();
    if (file.empty())
        return ERROR_ACCESS_DENIED;
    // No lock is needed to read, since Store swaps in a whole file. The tree lives only for this
    // call, so `read` must copy out what it wants to keep.
    RegistryNode root;
    if (long status = Load(file, root); status != ERROR_SUCCESS)
        return status;
    return read(root);
}

// Runs `change` on the store under the writers' lock and writes the result back when it
// succeeded and says it changed something.
long Change(const std::function<long(RegistryNode&, bool& changed)>& change) {
    const std::string file = RegistryFilePath();
    if (file.empty())
        return ERROR_ACCESS_DENIED;
    // Taken before loading and held until after storing. If it were taken later, two writers could
    // load the same state and the second would wipe out the first one's change.
    WriterLock lock(file);
    if (!lock.Held())
        return ERROR_ACCESS_DENIED;
    RegistryNode root;
    if (long status = Load(file, root); status != ERROR_SUCCESS)
        return status;
    bool changed = false;
    const long status = change(root, changed);
    // On failure the tree is thrown away with whatever `change` did to it, so a callback may fail
    // half-way without harming the store on disk.
    if (status != ERROR_SUCCESS || !changed)
        return status;
    return Store(file, root);
}

// Reads through an open key: loads the store, finds the key's node and passes it to `use`.
// ChangeKey is the same for writers, under the lock.
long WithKey(HKEY key, const std::function<long(RegistryNode&)>& use) {
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    return Read([&](RegistryNode& root) {
        RegistryNode* node = Resolve(root, key->path);
        return node ? use(*node) : ERROR_KEY_DELETED;
    });
}

long ChangeKey(HKEY key, const std::function<long(RegistryNode&, bool&)>& change) {
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    return Change([&](RegistryNode& root, bool& changed) {
        RegistryNode* node = Resolve(root, key->path);
        return node ? change(*node, changed) : ERROR_KEY_DELETED;
    });
}

// T picks the kind of value wanted, text or number. A value of the other kind gives
// ERROR_UNSUPPORTED_TYPE rather than being converted, and `out` is written only on success.
template <class T> long QueryValue(HKEY key, const std::string& name, T& out) {
    return WithKey(key, [&](RegistryNode& node) {
        const auto* value = node.FindValue(name);
        if (value == nullptr)
            return ERROR_FILE_NOT_FOUND;
        const auto* data = std::get_if<T>(&value->data);
        if (data == nullptr)
            return ERROR_UNSUPPORTED_TYPE;
        out = *data;
        return ERROR_SUCCESS;
    });
}

} // namespace

const HKEY HKEY_CLASSES_ROOT = &classesRoot;

// The environment variable wins, and an empty one counts as unset. The path is worked out again
// for each read or change, so handles already open follow a new setting. An empty result makes
// Read and Change answer ERROR_ACCESS_DENIED.
std::string RegistryFilePath() {
    if (const char* file = std::getenv("ORVEX_REGISTRY"); file != nullptr && file[0] != '\0')
        return file;
    std::string data;
    if (!shell::FindAppDataFolder(data, true))
        return {};
    return data + "/orvex/registry";
}

long RegCreateKeyEx(HKEY parent, const std::string& subKey, HKEY* result) {
    auto path = PathOf(parent, subKey);
    if (!path || result == nullptr)
        return ERROR_INVALID_PARAMETER;
    const long status = Change([&](RegistryNode& root, bool& changed) {
        RegistryNode* node = Resolve(root, parent->path);
        // A parent deleted since it was opened is an error; it is not created again along with the
        // sub key.
        if (node == nullptr)
            return ERROR_KEY_DELETED;
        // Only the names below the parent can be missing. With a parent two names deep and a sub
        // key of two names, `i` runs over 2 and 3. If both exist, `changed` stays false and the
        // store is not rewritten.
        for (size_t i = parent->path.size(); i < path->size(); ++i) {
            RegistryNode* next = node->Find((*path)[i]);
            if (next == nullptr) {
                next = &node->FindOrAdd((*path)[i]);
                changed = true;
            }
            node = next;
        }
        return ERROR_SUCCESS;
    });
    // The handle is made only after the store has been written, so on failure `*result` is left
    // alone and there is nothing to close. The caller owns it and ends it with RegCloseKey.
    if (status == ERROR_SUCCESS)
        *result = new RegistryKey{std::move(*path), false};
    return status;
}

long RegOpenKeyEx(HKEY parent, const std::string& subKey, HKEY* result) {
    auto path = PathOf(parent, subKey);
    if (!path || result == nullptr)
        return ERROR_INVALID_PARAMETER;
    // This checks only that the key exists now; the handle does not keep it from being deleted
    // later.
    const long status = Read([&](RegistryNode& root) {
        return Resolve(root, *path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    if (status == ERROR_SUCCESS)
        *result = new RegistryKey{std::move(*path), false};
    return status;
}

long RegCloseKey(HKEY key) {
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    // Handles from RegCreateKeyEx and RegOpenKeyEx are on the heap and end here. Closing the
    // classes root does nothing and succeeds.
    if (!key->predefined)
        delete key;
    return ERROR_SUCCESS;
}

long RegSetValueEx(HKEY key, const std::string& name, const std::string& text) {
    return ChangeKey(key, [&](RegistryNode& node, bool& changed) {
        node.SetValue(name, text);
        // Setting a value counts as a change even when it already held the same data, so the store
        // is rewritten each time.
        changed = true;
        return ERROR_SUCCESS;
    });
}

long RegSetValueEx(HKEY key, const std::string& name, uint32_t number) {
    return ChangeKey(key, [&](RegistryNode& node, bool& changed) {
        node.SetValue(name, number);
        changed = true;
        return ERROR_SUCCESS;
    });
}

long RegQueryValueEx(HKEY key, const std::string& name, std::string& text) {
    return QueryValue(key, name, text);
}

long RegQueryValueEx(HKEY key, const std::string& name, uint32_t& number) {
    return QueryValue(key, name, number);
}

long RegDeleteValue(HKEY key, const std::string& name) {
    return ChangeKey(key, [&](RegistryNode& node, bool& changed) {
        // When no such value exists, nothing is written back.
        changed = node.RemoveValue(name);
        return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

namespace {
// Shared by RegDeleteKey and RegDeleteTree; `tree` says whether keys below the named one may go
// with it.
long DeleteKey(HKEY parent, const std::string& subKey, bool tree) {
    auto path = PathOf(parent, subKey);
    if (!path)
        return ERROR_INVALID_PARAMETER;
    return Change([&](RegistryNode& root, bool& changed) {
        RegistryNode* node = Resolve(root, *path);
        if (node == nullptr)
            return ERROR_FILE_NOT_FOUND;
        if (!tree && !node->keys.empty())
            return ERROR_ACCESS_DENIED;
        changed = true;
        // Equal lengths mean that `subKey` added no names, so the target is the parent itself: it
        // is emptied but stays. Without `tree` the error returned here makes Change drop the
        // emptied copy unsaved.
        if (path->empty() || path->size() == parent->path.size()) {
            // The tree below a key that stays (the root cannot be deleted).
            node->keys.clear();
            node->values.clear();
            return tree ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
        }
        // A node is removed through the one above it. That one must exist, since the full path was
        // just resolved through it, so the result needs no null check.
        std::vector<std::string> above(path->begin(), path->end() - 1);
        Resolve(root, above)->Remove(path->back());
        return ERROR_SUCCESS;
    });
}
} // namespace

long RegDeleteKey(HKEY parent, const std::string& subKey) {
    // An empty name would mean the parent itself, which DeleteKey treats as a request to empty it.
    if (subKey.empty())
        return ERROR_INVALID_PARAMETER;
    return DeleteKey(parent, subKey, false);
}

long RegDeleteTree(HKEY parent, const std::string& subKey) {
    return DeleteKey(parent, subKey, true);
}

// Callers count `index` up from 0 until ERROR_NO_MORE_ITEMS. The store is loaded again for each
// call, so keys added or deleted in between can shift the positions.
long RegEnumKeyEx(HKEY key, uint32_t index, std::string& name) {
    return WithKey(key, [&](RegistryNode& node) {
        if (index >= node.keys.size())
            return ERROR_NO_MORE_ITEMS;
        name = node.keys[index]->name;
        return ERROR_SUCCESS;
    });
}

// Gives only the name; the data is fetched with RegQueryValueEx. Positions can shift between calls
// as in RegEnumKeyEx.
long RegEnumValue(HKEY key, uint32_t index, std::string& name) {
    return WithKey(key, [&](RegistryNode& node) {
        if (index >= node.values.size())
            return ERROR_NO_MORE_ITEMS;
        name = node.values[index].name;
        return ERROR_SUCCESS;
    });
}

} // namespace com
