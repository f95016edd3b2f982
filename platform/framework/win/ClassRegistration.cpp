// Class and type-library registration on Windows: the entries of ClassRegistration.h in the
// system registry under HKEY_CLASSES_ROOT, and the type library through oleaut32
// (LoadTypeLibEx of the module's TYPELIB resource, RegisterTypeLib, UnRegisterTypeLib).
#include "platform/framework/ClassRegistration.h"

#include "platform/shell/ModuleResources.h"

// The system's headers after this project's: their result macros would rename its constants.
#include <windows.h>

#include <oleauto.h>
// The shell's own name, not the system's macro for LoadStringW.
#undef LoadString
#undef UnregisterClass

#include <cstring>
#include <cwchar>
#include <vector>

namespace framework {
namespace {

::GUID SystemGuid(const com::GUID& guid) {
    ::GUID system;
    static_assert(sizeof system == sizeof guid);
    std::memcpy(&system, &guid, sizeof system);
    return system;
}

std::wstring Wide(const std::string& text, UINT codePage = CP_UTF8) {
    const int length = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

// Sets the default value (or the named one) of HKCR\key, creating the key.
bool SetValue(const std::wstring& key, const std::wstring& value, const wchar_t* name = nullptr) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const LONG result =
        RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       DWORD((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
    return result == ERROR_SUCCESS;
}

bool CreateKey(const std::wstring& key) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

// Deletes HKCR\key\sub when it has no subkeys of its own left (what others entered stays).
void DeleteIfEmpty(const std::wstring& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return;
    DWORD subkeys = 0;
    RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(handle);
    if (subkeys == 0)
        RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
}

std::wstring ClassKey(const com::CLSID& clsid) {
    return L"CLSID\\" + Wide(com::StringFromCLSID(clsid));
}

const wchar_t* ThreadingName(ThreadingModel model) {
    switch (model) {
    case ThreadingModel::Free:
        return L"Free";
    case ThreadingModel::Both:
        return L"Both";
    default:
        return L"Apartment";
    }
}

bool EnterServer(const std::wstring& key, const std::string& module, const std::string& typeName,
                 ThreadingModel threading) {
    return SetValue(key, Wide(typeName)) &&
           SetValue(key + L"\\InprocServer32", Wide(module, CP_ACP)) &&
           SetValue(key + L"\\InprocServer32", ThreadingName(threading), L"ThreadingModel");
}

} // namespace

bool RegisterControlClass(const ControlClassInfo& info) {
    const std::wstring key = ClassKey(info.clsid);
    const std::string typeName = shell::LoadString(info.module, info.typeNameId);
    const std::wstring progId = Wide(info.progId);
    const std::wstring clsid = Wide(com::StringFromCLSID(info.clsid));
    return EnterServer(key, info.module, typeName, info.threading) &&
           SetValue(key + L"\\ProgID", progId) && CreateKey(key + L"\\Control") &&
           SetValue(key + L"\\ToolboxBitmap32",
                    Wide(info.module, CP_ACP) + L", " + std::to_wstring(info.bitmapId)) &&
           SetValue(key + L"\\MiscStatus", L"0") &&
           SetValue(key + L"\\MiscStatus\\1", std::to_wstring(info.miscStatus)) &&
           SetValue(key + L"\\TypeLib", Wide(com::StringFromCLSID(info.typeLib))) &&
           SetValue(key + L"\\Version",
                    std::to_wstring(info.major) + L"." + std::to_wstring(info.minor)) &&
           SetValue(progId, Wide(typeName)) && SetValue(progId + L"\\CLSID", clsid);
}

bool RegisterPropertyPageClass(const std::string& module, const com::CLSID& clsid,
                               int32_t typeNameId) {
    return EnterServer(ClassKey(clsid), module, shell::LoadString(module, typeNameId),
                       ThreadingModel::Apartment);
}

bool UnregisterClass(const com::CLSID& clsid, const std::string& progId) {
    const std::wstring key = ClassKey(clsid);
    for (const wchar_t* sub : {L"\\InprocServer32", L"\\ProgID", L"\\Control", L"\\ToolboxBitmap32",
                               L"\\MiscStatus\\1", L"\\MiscStatus", L"\\TypeLib", L"\\Version"})
        RegDeleteKeyW(HKEY_CLASSES_ROOT, (key + sub).c_str());
    // The category manager's marks stay, and with them the class's key.
    DeleteIfEmpty(key);
    if (!progId.empty()) {
        const std::wstring prog = Wide(progId);
        RegDeleteKeyW(HKEY_CLASSES_ROOT, (prog + L"\\CLSID").c_str());
        DeleteIfEmpty(prog);
    }
    return true;
}

bool RegisterTypeLib(const std::string& module, const com::GUID& libid) {
    ITypeLib* library = nullptr;
    const std::wstring path = Wide(module, CP_ACP);
    if (FAILED(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library)) || library == nullptr)
        return false;
    TLIBATTR* attributes = nullptr;
    bool matches = false;
    if (SUCCEEDED(library->GetLibAttr(&attributes)) && attributes != nullptr) {
        matches = IsEqualGUID(attributes->guid, SystemGuid(libid));
        library->ReleaseTLibAttr(attributes);
    }
    const bool registered =
        matches &&
        SUCCEEDED(::RegisterTypeLib(library, const_cast<LPOLESTR>(path.c_str()), nullptr));
    library->Release();
    return registered;
}

// Locale 0 stands for every locale the version is registered for, as in the Linux build's
// registry: the system's call removes one locale's entry, and a library that names its locale
// (ORVEXLib's is 0x409) is entered under that one.
bool UnregisterTypeLib(const com::GUID& libid, uint16_t major, uint16_t minor, uint32_t lcid) {
    const ::GUID id = SystemGuid(libid);
    if (lcid != 0)
        return SUCCEEDED(::UnRegisterTypeLib(id, major, minor, lcid, SYS_WIN64));
    wchar_t version[32];
    swprintf(version, 32, L"\\%x.%x", major, minor);
    const std::wstring key = L"TypeLib\\" + Wide(com::StringFromCLSID(libid)) + version;
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    std::vector<LCID> locales;
    wchar_t name[64];
    for (DWORD i = 0;; ++i) {
        DWORD length = DWORD(std::size(name));
        if (RegEnumKeyExW(handle, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        wchar_t* end = nullptr;
        const unsigned long locale = wcstoul(name, &end, 16);
        if (end != name && *end == 0)
            locales.push_back(LCID(locale));
    }
    RegCloseKey(handle);
    bool removed = false;
    for (LCID locale : locales)
        removed = SUCCEEDED(::UnRegisterTypeLib(id, major, minor, locale, SYS_WIN64)) || removed;
    return removed;
}

} // namespace framework
