// A module's resources on Windows are the module file's own Win32 resources, read from the
// file as data (LoadLibraryEx with LOAD_LIBRARY_AS_DATAFILE, so nothing of it runs): the
// standard types by their system numbers, the type library as "TYPELIB" and the registration
// text as the module's own type 0x101. A string comes from the string table, in UTF-8.
#include "platform/shell/ModuleResources.h"

#include <windows.h>
// The shell's own names, not the system's macros.
#undef FindResource
#undef LoadString

namespace shell {
namespace {

class DataModule {
public:
    explicit DataModule(const std::string& path)
        : module_(LoadLibraryExA(path.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~DataModule() {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }
    DataModule(const DataModule&) = delete;
    DataModule& operator=(const DataModule&) = delete;
    HMODULE Get() const { return module_; }

private:
    HMODULE module_;
};

LPCWSTR TypeName(ResourceType type) {
    switch (type) {
    case ResourceType::TypeLib:
        return L"TYPELIB";
    default:
        return MAKEINTRESOURCEW(static_cast<uint16_t>(type));
    }
}

} // namespace

std::optional<std::vector<uint8_t>> FindResource(const std::string& modulePath, ResourceType type,
                                                 int32_t id) {
    if (type == ResourceType::String) {
        const std::string text = LoadString(modulePath, id);
        if (text.empty())
            return std::nullopt;
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    DataModule module(modulePath);
    if (module.Get() == nullptr || id < 0 || id > 0xFFFF)
        return std::nullopt;
    HRSRC found = FindResourceW(module.Get(), MAKEINTRESOURCEW(uint16_t(id)), TypeName(type));
    if (found == nullptr)
        return std::nullopt;
    HGLOBAL loaded = LoadResource(module.Get(), found);
    const DWORD size = SizeofResource(module.Get(), found);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
    if (bytes == nullptr)
        return std::nullopt;
    return std::vector<uint8_t>(bytes, bytes + size);
}

std::string LoadString(const std::string& modulePath, int32_t id) {
    DataModule module(modulePath);
    if (module.Get() == nullptr || id < 0 || id > 0xFFFF)
        return {};
    // With a length of 0 the string table's own text is pointed at, unterminated.
    const wchar_t* text = nullptr;
    const int length = LoadStringW(module.Get(), UINT(id), reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr)
        return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

std::string ModuleFileName() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ModuleFileName), &module))
        return {};
    wchar_t path[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameW(module, path, DWORD(std::size(path)));
    if (length == 0 || length >= std::size(path))
        return {};
    const int bytes =
        WideCharToMultiByte(CP_ACP, 0, path, int(length), nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, path, int(length), narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

} // namespace shell
