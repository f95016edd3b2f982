// Class objects from a module a host loads itself, on Windows: the module by its full path, with
// its own folder searched first for the DLLs it imports (the engine beside the control), as the
// system loads a registered server; modules stay loaded until CoFreeUnusedLibraries finds their
// DllCanUnloadNow answering S_OK, and the system's own servers are freed with them.
#include "platform/com/ObjectCreation.h"

// The system's headers after this project's: their result macros would rename its constants.
#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace com {
namespace {

struct LoadedModules {
    std::mutex mutex;
    std::vector<HMODULE> modules;
};

LoadedModules& Loaded() {
    static LoadedModules loaded;
    return loaded;
}

} // namespace

HRESULT CoGetClassObjectFromModule(const std::string& modulePath, const CLSID& clsid,
                                   const IID& iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    HMODULE module = ::LoadLibraryExA(modulePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr)
        return CO_E_DLLNOTFOUND;
    auto* entry = reinterpret_cast<DllGetClassObjectFunction*>(
        reinterpret_cast<void*>(::GetProcAddress(module, "DllGetClassObject")));
    if (entry == nullptr) {
        ::FreeLibrary(module);
        return CO_E_ERRORINDLL;
    }
    const HRESULT hr = entry(clsid, iid, object);
    LoadedModules& loaded = Loaded();
    std::lock_guard<std::mutex> guard(loaded.mutex);
    // One load kept a module; the system counts the others, which go now.
    if (std::find(loaded.modules.begin(), loaded.modules.end(), module) == loaded.modules.end())
        loaded.modules.push_back(module);
    else
        ::FreeLibrary(module);
    return hr;
}

void CoFreeUnusedLibraries() {
    ::CoFreeUnusedLibraries();
    LoadedModules& loaded = Loaded();
    std::lock_guard<std::mutex> guard(loaded.mutex);
    std::erase_if(loaded.modules, [](HMODULE module) {
        auto* canUnload = reinterpret_cast<DllCanUnloadNowFunction*>(
            reinterpret_cast<void*>(::GetProcAddress(module, "DllCanUnloadNow")));
        if (canUnload != nullptr && canUnload() != S_OK)
            return false;
        ::FreeLibrary(module);
        return true;
    });
}

size_t CoLoadedModuleCount() {
    LoadedModules& loaded = Loaded();
    std::lock_guard<std::mutex> guard(loaded.mutex);
    return loaded.modules.size();
}

} // namespace com
