/*
 * Writes and removes the HKEY_CLASSES_ROOT entries that describe a module's control classes,
 * property pages and type library. Registration builds key paths from the class id and enters them
 * one after another through the Enter helpers, stopping at the first failure. Removal works the
 * other way: it attempts every deletion even after one has failed, and reports at the end whether
 * all succeeded. No state is held here between calls; what one call leaves for the next is in the
 * registry.
 */
#include "platform/framework/ClassRegistration.h"

#include "platform/com/Registry.h"
#include "platform/com/TypeLib.h"
#include "platform/shell/ModuleResources.h"

#include <initializer_list>
#include <utility>

namespace framework {

namespace {

using com::HKEY_CLASSES_ROOT;

const char* ThreadingName(ThreadingModel model) {
    switch (model) {
    case ThreadingModel::Apartment:
        return "Apartment";
    case ThreadingModel::Free:
        return "Free";
    case ThreadingModel::Both:
        return "Both";
    }
    // Reached only by a value outside the three enumerators, such as a cast integer.
    return "Apartment";
}

// Creates `path` and sets its default value (when `text` is given) and named values.
bool Enter(const std::string& path, const std::string* text,
           std::initializer_list<std::pair<const char*, std::string>> named = {}) {
    com::HKEY key = nullptr;
    if (com::RegCreateKeyEx(HKEY_CLASSES_ROOT, path, &key) != com::ERROR_SUCCESS)
        return false;
    // The empty name addresses the key's default value. After a failure the remaining values are
    // skipped, but control still reaches RegCloseKey.
    bool ok = text == nullptr || com::RegSetValueEx(key, "", *text) == com::ERROR_SUCCESS;
    for (const auto& [name, value] : named)
        ok = ok && com::RegSetValueEx(key, name, value) == com::ERROR_SUCCESS;
    com::RegCloseKey(key);
    return ok;
}

// Lets callers pass literals and temporaries as the text. A call with nullptr picks the pointer
// overload instead, which creates the key without a default value.
bool Enter(const std::string& path, const std::string& text,
           std::initializer_list<std::pair<const char*, std::string>> named = {}) {
    return Enter(path, &text, named);
}

// Gone already counts as removed.
bool Removed(long status) {
    return status == com::ERROR_SUCCESS || status == com::ERROR_FILE_NOT_FOUND;
}

// A key that cannot be opened counts as not empty, so UnregisterClass does not go on to delete it.
bool IsEmpty(const std::string& path) {
    com::HKEY key = nullptr;
    if (com::RegOpenKeyEx(HKEY_CLASSES_ROOT, path, &key) != com::ERROR_SUCCESS)
        return false;
    std::string name;
    // Asking for index 0 is enough: if there is no first subkey and no first value, the key holds
    // nothing.
    const bool empty = com::RegEnumKeyEx(key, 0, name) == com::ERROR_NO_MORE_ITEMS &&
                       com::RegEnumValue(key, 0, name) == com::ERROR_NO_MORE_ITEMS;
    com::RegCloseKey(key);
    return empty;
}

std::string ClassKey(const com::CLSID& clsid) {
    return "CLSID\\" + com::StringFromCLSID(clsid);
}

} // namespace

bool RegisterControlClass(const ControlClassInfo& info) {
    const std::string key = ClassKey(info.clsid);
    // Loaded before anything is written, so a missing type name fails the registration with the
    // registry untouched.
    const std::string typeName = shell::LoadString(info.module, info.typeNameId);
    const std::string clsid = com::StringFromCLSID(info.clsid);
    const std::string version = std::to_string(info.major) + "." + std::to_string(info.minor);
    // The chain runs left to right and ends at the first failure; entries already made stay.
    // UnregisterClass can clear such a partial set, since absent keys count as removed.
    return !typeName.empty() && Enter(key, typeName) && Enter(key + "\\ProgID", info.progId) &&
           Enter(key + "\\InprocServer32", info.module,
                 {{"ThreadingModel", ThreadingName(info.threading)}}) &&
           Enter(key + "\\Control", nullptr) &&
           Enter(key + "\\ToolboxBitmap32", info.module + ", " + std::to_string(info.bitmapId)) &&
           Enter(key + "\\MiscStatus", "0") &&
           Enter(key + "\\MiscStatus\\1", std::to_string(info.miscStatus)) &&
           Enter(key + "\\TypeLib", com::StringFromCLSID(info.typeLib)) &&
           Enter(key + "\\Version", version) && Enter(info.progId, typeName) &&
           Enter(info.progId + "\\CLSID", clsid);
}

bool RegisterPropertyPageClass(const std::string& module, const com::CLSID& clsid,
                               int32_t typeNameId) {
    const std::string key = ClassKey(clsid);
    const std::string typeName = shell::LoadString(module, typeNameId);
    return !typeName.empty() && Enter(key, typeName) &&
           Enter(key + "\\InprocServer32", module,
                 {{"ThreadingModel", ThreadingName(ThreadingModel::Apartment)}});
}

bool UnregisterClass(const com::CLSID& clsid, const std::string& progId) {
    const std::string key = ClassKey(clsid);
    bool ok = true;
    // The deletion stands to the left of `&& ok` so that it runs even when an earlier one failed.
    // Subkeys a property page never had are simply not found, which passes.
    for (const char* sub : {"ProgID", "InprocServer32", "Control", "ToolboxBitmap32", "MiscStatus",
                            "TypeLib", "Version"})
        ok = Removed(com::RegDeleteTree(HKEY_CLASSES_ROOT, key + "\\" + sub)) && ok;
    com::HKEY classKey = nullptr;
    if (com::RegOpenKeyEx(HKEY_CLASSES_ROOT, key, &classKey) == com::ERROR_SUCCESS) {
        // The default value has to go before the IsEmpty test, which would otherwise count the
        // type name as remaining content and keep the key.
        ok = Removed(com::RegDeleteValue(classKey, "")) && ok;
        com::RegCloseKey(classKey);
        if (IsEmpty(key))
            ok = Removed(com::RegDeleteKey(HKEY_CLASSES_ROOT, key)) && ok;
    }
    if (!progId.empty())
        ok = Removed(com::RegDeleteTree(HKEY_CLASSES_ROOT, progId)) && ok;
    return ok;
}

bool RegisterTypeLib(const std::string& module, const com::GUID& libid) {
    com::ComPtr<com::ITypeLib> library;
    // The load is tested first because `library` may be dereferenced only once it holds a pointer.
    // The ComPtr releases the library on either return.
    if (com::FAILED(com::LoadTypeLib(module, library.Put())) || library->Library().guid != libid)
        return false;
    return com::SUCCEEDED(com::RegisterTypeLib(library.Get(), module, ""));
}

bool UnregisterTypeLib(const com::GUID& libid, uint16_t major, uint16_t minor, uint32_t lcid) {
    return com::SUCCEEDED(com::UnRegisterTypeLib(libid, major, minor, lcid));
}

} // namespace framework
