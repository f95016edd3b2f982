// Loading a type library from a module file, and its entries in the registry.

#include "platform/com/Registry.h"
#include "platform/com/TypeLib.h"
#include "platform/shell/ModuleResources.h"

#include <cstdio>

namespace com {

namespace {

constexpr int kTypeLibResource = 1;
constexpr const char* kPlatformKey = "linux";

// Owns the parsed library. The reference Library() hands out is good only as long as this object
// lives.
class LoadedTypeLib final : public SingleInterfaceObject<ITypeLib, IID_ITypeLib> {
public:
    explicit LoadedTypeLib(TypeLibrary library) : library_(std::move(library)) {}
    const TypeLibrary& Library() const override { return library_; }

private:
    TypeLibrary library_;
};

// Decimal without padding, so 1 and 0 give "1.0". Registration and removal both build their key
// paths here and must keep doing so, or removal would look for a key that was never entered.
std::string VersionText(uint16_t major, uint16_t minor) {
    return std::to_string(major) + "." + std::to_string(minor);
}

// Lower case without leading zeros: locale 1033 gives "409" and 0 gives "0". UnRegisterTypeLib
// compares key names with this exact spelling.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", unsigned(value));
    return text;
}

// Keeps the final slash, so "/opt/a/b.so" gives "/opt/a/"; a path without a slash gives an empty
// folder.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Writes a key's default value and, optionally, one named value; false on any failure.
bool Enter(const std::string& path, const std::string& text, const char* name = nullptr,
           const std::string& named = {}) {
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, path, &key) != ERROR_SUCCESS)
        return false;
    bool ok = RegSetValueEx(key, "", text) == ERROR_SUCCESS;
    // The named value is tried only after the default one was written. If it fails, the key and
    // its default value stay.
    if (ok && name != nullptr)
        ok = RegSetValueEx(key, name, named) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// Collects the names before anything is deleted. Callers delete keys while they walk the list, and
// deleting during enumeration by index would shift later subkeys down and skip some. A key that
// cannot be opened gives the same empty list as one without subkeys.
std::vector<std::string> SubKeys(const std::string& path) {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path, &key) != ERROR_SUCCESS)
        return names;
    std::string name;
    for (uint32_t i = 0; RegEnumKeyEx(key, i, name) == ERROR_SUCCESS; ++i)
        names.push_back(name);
    RegCloseKey(key);
    return names;
}

// Tells the locale keys from their neighbours under a version: "409" is all hex digits, while
// FLAGS has an L and HELPDIR an H.
bool IsLocaleKey(const std::string& name) {
    return !name.empty() && name.find_first_not_of("0123456789abcdefABCDEF") == name.npos;
}

// Interfaces whose TypeLib entry names this library and version.
void RemoveInterfaces(const std::string& libid, const std::string& version) {
    for (const auto& iid : SubKeys("Interface")) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, "Interface\\" + iid + "\\TypeLib", &key) !=
            ERROR_SUCCESS)
            continue;
        std::string lib;
        std::string ver;
        // An interface whose entry was since overwritten by another version is kept: when 2.0 is
        // registered after 1.0 with the same interface, removing 1.0 finds "2.0" here and leaves
        // it. The text comparison works because registration wrote both values with the same
        // formatting functions.
        const bool ours = RegQueryValueEx(key, "", lib) == ERROR_SUCCESS &&
                          RegQueryValueEx(key, "Version", ver) == ERROR_SUCCESS && lib == libid &&
                          ver == version;
        RegCloseKey(key);
        if (ours)
            RegDeleteTree(HKEY_CLASSES_ROOT, "Interface\\" + iid);
    }
}

} // namespace

HRESULT LoadTypeLib(const std::string& path, ITypeLib** library) {
    if (library == nullptr)
        return E_POINTER;
    *library = nullptr;
    // A missing resource and one that does not parse give the same result, and the parser's
    // message is dropped.
    auto bytes = shell::FindResource(path, shell::ResourceType::TypeLib, kTypeLibResource);
    if (!bytes)
        return TYPE_E_CANTLOADLIBRARY;
    std::string error;
    auto parsed = ParseTypeLibrary(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), error);
    if (!parsed)
        return TYPE_E_CANTLOADLIBRARY;
    *library = new LoadedTypeLib(std::move(*parsed));
    return S_OK;
}

HRESULT RegisterTypeLib(ITypeLib* library, const std::string& fullPath,
                        const std::string& helpDir) {
    if (library == nullptr || fullPath.empty())
        return E_INVALIDARG;
    const TypeLibrary& lib = library->Library();
    const std::string libid = StringFromCLSID(lib.guid);
    const std::string version = VersionText(lib.major, lib.minor);
    const std::string base = "TypeLib\\" + libid + "\\" + version;
    // The chain stops at the first failure, and the loop below then enters nothing more. Entries
    // already written are not rolled back.
    bool ok = Enter(base, lib.helpString.empty() ? lib.name : lib.helpString) &&
              Enter(base + "\\" + Hex(lib.lcid) + "\\" + kPlatformKey, fullPath) &&
              Enter(base + "\\FLAGS", lib.control ? "2" : "0") &&
              Enter(base + "\\HELPDIR", helpDir.empty() ? FolderOf(fullPath) : helpDir);
    for (const auto& type : lib.types) {
        if (!ok || type.kind != TypeLibType::Kind::DispInterface)
            continue;
        // Coclasses are passed over; only dispatch interfaces get a key here.
        const std::string key = "Interface\\" + StringFromCLSID(type.guid);
        ok = Enter(key, type.name) && Enter(key + "\\TypeLib", libid, "Version", version);
    }
    return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT UnRegisterTypeLib(const GUID& libid, uint16_t major, uint16_t minor, uint32_t lcid) {
    const std::string id = StringFromCLSID(libid);
    const std::string version = VersionText(major, minor);
    const std::string base = "TypeLib\\" + id + "\\" + version;
    HKEY key = nullptr;
    // Opened only to learn whether the version is registered, then closed before its subkeys are
    // deleted.
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, base, &key) != ERROR_SUCCESS)
        return TYPE_E_REGISTRYACCESS;
    RegCloseKey(key);

    bool removed = false;
    for (const auto& name : SubKeys(base))
        if (IsLocaleKey(name) && (lcid == 0 || name == Hex(lcid)))
            removed =
                RegDeleteTree(HKEY_CLASSES_ROOT, base + "\\" + name) == ERROR_SUCCESS || removed;
    if (!removed)
        return TYPE_E_REGISTRYACCESS;
    // The subkeys are read again, since the earlier list still names the locales just deleted.
    for (const auto& name : SubKeys(base))
        if (IsLocaleKey(name))
            return S_OK; // another locale of this version stays registered
    RemoveInterfaces(id, version);
    if (RegDeleteTree(HKEY_CLASSES_ROOT, base) != ERROR_SUCCESS)
        return TYPE_E_REGISTRYACCESS;
    // The library's own key goes only when no other version is left below it.
    if (SubKeys("TypeLib\\" + id).empty())
        RegDeleteTree(HKEY_CLASSES_ROOT, "TypeLib\\" + id);
    return S_OK;
}

} // namespace com
