// `register` and `unregister` on Windows, as regsvr32 does them: the module loaded by its full
// path (its own folder searched for the engine beside it) and its entry point called.
#include "hosts/orvex-host/ModuleRegistration.h"

#include "platform/com/HResult.h"
#include "platform/com/ObjectCreation.h"

#include <windows.h>

#include <objbase.h>
#include <ostream>

namespace host {

int RunRegister(const std::vector<std::string>& args, bool enter, std::ostream& out,
                std::ostream& err) {
    const char* command = enter ? "register" : "unregister";
    const char* entry = enter ? "DllRegisterServer" : "DllUnregisterServer";
    if (args.size() != 1) {
        err << "usage: orvex-host " << command << " MODULE\n";
        return 2;
    }
    // The module records where it was loaded from, so it is loaded by its full path.
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(args[0].c_str(), sizeof full, full, nullptr);
    const DWORD attributes =
        length == 0 || length >= sizeof full ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(full);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        err << "orvex-host " << command << ": no module " << args[0] << "\n";
        return 1;
    }
    HMODULE module = LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        err << "orvex-host " << command << ": cannot load " << full << ": system error "
            << GetLastError() << "\n";
        return 1;
    }
    auto* call = reinterpret_cast<com::DllRegisterServerFunction*>(
        reinterpret_cast<void*>(GetProcAddress(module, entry)));
    if (call == nullptr) {
        err << "orvex-host " << command << ": " << full << " exports no " << entry << "\n";
        FreeLibrary(module);
        return 1;
    }
    // The registration enters categories through the system's COM.
    const HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const HRESULT hr = call();
    if (SUCCEEDED(entered))
        CoUninitialize();
    FreeLibrary(module);
    out << entry << ": " << com::FormatHResult(hr) << "\n";
    return SUCCEEDED(hr) ? 0 : 1;
}

} // namespace host
