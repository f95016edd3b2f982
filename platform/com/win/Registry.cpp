// The registry calls a host makes to find the module serving a class, over the system registry
// (advapi32): opening a key, reading a text value, closing it. Writing the registry is the
// system's own business on Windows (regsvr32 and the module's registration, ClassRegistration),
// so the rest of Registry.h is not built here.
#include "platform/com/Registry.h"
#include "platform/com/WideText.h"

// The system's headers after this project's: their names would rename this layer's calls.
#include <windows.h>
#undef RegOpenKeyEx
#undef RegQueryValueEx

namespace {
::HKEY SystemClassesRoot() {
    return HKEY_CLASSES_ROOT;
}
} // namespace
#undef HKEY_CLASSES_ROOT

namespace com {
namespace {

::HKEY SystemKey(HKEY key) {
    return reinterpret_cast<::HKEY>(key);
}

std::wstring Wide(const std::string& text) {
    const std::u16string wide = WideFromNarrow(text);
    return {wide.begin(), wide.end()};
}

} // namespace

const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(SystemClassesRoot());

long RegOpenKeyEx(HKEY parent, const std::string& subKey, HKEY* result) {
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    ::HKEY opened = nullptr;
    const LONG status =
        ::RegOpenKeyExW(SystemKey(parent), Wide(subKey).c_str(), 0, KEY_READ, &opened);
    *result = status == ERROR_SUCCESS ? reinterpret_cast<HKEY>(opened) : nullptr;
    return status;
}

long RegCloseKey(HKEY key) {
    return ::RegCloseKey(SystemKey(key));
}

long RegQueryValueEx(HKEY key, const std::string& name, std::string& text) {
    const std::wstring wideName = Wide(name);
    DWORD type = 0, bytes = 0;
    LONG status =
        ::RegQueryValueExW(SystemKey(key), wideName.c_str(), nullptr, &type, nullptr, &bytes);
    if (status != ERROR_SUCCESS)
        return status;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_UNSUPPORTED_TYPE;
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    status = ::RegQueryValueExW(SystemKey(key), wideName.c_str(), nullptr, &type,
                                reinterpret_cast<BYTE*>(value.data()), &bytes);
    if (status != ERROR_SUCCESS)
        return status;
    value.resize(wcsnlen(value.c_str(), bytes / sizeof(wchar_t)));
    text = NarrowFromWide(std::u16string(value.begin(), value.end()));
    return ERROR_SUCCESS;
}

} // namespace com
