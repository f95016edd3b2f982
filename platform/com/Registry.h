#pragma once

// The registry: a tree of keys, each holding named values (text or 32-bit numbers) and subkeys,
// under the classes root. Names of keys and values are compared without regard to ASCII case
// and keep the case they were created with; the value named "" is the key's default value.
// Sub-key paths separate names with a backslash.
//
// The store is one file, $ORVEX_REGISTRY when that is set, else
// $XDG_DATA_HOME/orvex/registry (~/.local/share when XDG_DATA_HOME is unset). Every change is
// read, applied and written back whole under a lock, through an unnamed temporary file put in
// place of the old one, so a reader sees the store before or after a change, never half of
// one. A store that cannot be read as a registry is never overwritten: every call then answers
// ERROR_BADDB, and standard error names the file and the cause.

#include <cstdint>
#include <string>

namespace com {

struct RegistryKey;
using HKEY = RegistryKey*;

// The classes root, open for the life of the process.
extern const HKEY HKEY_CLASSES_ROOT;

inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;
inline constexpr long ERROR_ACCESS_DENIED = 5;
inline constexpr long ERROR_INVALID_HANDLE = 6;
inline constexpr long ERROR_INVALID_PARAMETER = 87;
inline constexpr long ERROR_NO_MORE_ITEMS = 259;
inline constexpr long ERROR_BADDB = 1009;
inline constexpr long ERROR_CANTWRITE = 1013;
inline constexpr long ERROR_KEY_DELETED = 1018;
inline constexpr long ERROR_UNSUPPORTED_TYPE = 1630;

// The file the store lives in now (the environment is read at each call).
std::string RegistryFilePath();

// Opens `subKey` of `parent`, creating it and any missing keys on the way.
long RegCreateKeyEx(HKEY parent, const std::string& subKey, HKEY* result);
// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist.
long RegOpenKeyEx(HKEY parent, const std::string& subKey, HKEY* result);
long RegCloseKey(HKEY key);

long RegSetValueEx(HKEY key, const std::string& name, const std::string& text);
long RegSetValueEx(HKEY key, const std::string& name, uint32_t number);
// ERROR_UNSUPPORTED_TYPE when the value holds the other kind.
long RegQueryValueEx(HKEY key, const std::string& name, std::string& text);
long RegQueryValueEx(HKEY key, const std::string& name, uint32_t& number);
long RegDeleteValue(HKEY key, const std::string& name);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some).
long RegDeleteKey(HKEY parent, const std::string& subKey);
// Deletes a key with everything below it.
long RegDeleteTree(HKEY parent, const std::string& subKey);

// The name of subkey `index` (in name order); ERROR_NO_MORE_ITEMS past the last.
long RegEnumKeyEx(HKEY key, uint32_t index, std::string& name);
// The name of value `index` (in name order); ERROR_NO_MORE_ITEMS past the last.
long RegEnumValue(HKEY key, uint32_t index, std::string& name);

// Makes the calls of this thread, while it lives, one change of the store: it is read once
// under the writers' lock, which is held throughout, and written once by Commit. Without a
// Commit nothing is written. Batches nest; the outermost one commits.
class RegistryBatch {
public:
    RegistryBatch();
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch&) = delete;
    RegistryBatch& operator=(const RegistryBatch&) = delete;

    // Writes the changes made so far; ERROR_SUCCESS or why they could not be written (what
    // reading the store gave when it could not be read).
    long Commit();
};

} // namespace com
