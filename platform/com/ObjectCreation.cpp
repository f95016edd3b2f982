// Class lookup and the loaded-module list. This is the process's one component system: hosts
// and the modules they load all reach the same tables.

#include "platform/com/ObjectCreation.h"

#include "platform/com/Categories.h"
#include "platform/com/Registry.h"
#include "platform/com/detail/ModuleLoader.h"

#include <mutex>
#include <vector>

namespace com {

namespace {

// One registered class object. The entry owns a reference, taken in CoRegisterClassObject and
// given back in CoRevokeClassObject.
struct ClassObjectEntry {
    DWORD cookie;
    CLSID clsid;
    IUnknown* object;
};

// `path` is the canonical path and the key of the list. `canUnloadNow` is null when the module
// does not export it; CoFreeUnusedLibraries then keeps the module loaded.
struct LoadedModule {
    std::string path;
    detail::ModuleHandle handle;
    DllGetClassObjectFunction* getClassObject;
    DllCanUnloadNowFunction* canUnloadNow;
};

// The mutex guards all the other members. It is not recursive, so code that may call back into
// this system has to run after it is let go.
struct Tables {
    std::mutex mutex;
    std::vector<ClassObjectEntry> classObjects;
    DWORD nextCookie = 1;
    std::vector<LoadedModule> modules;
};

Tables& State() {
    static Tables* tables = new Tables; // outlives every module that might still call in
    return *tables;
}

// The module at `path`, loaded once; its entry points are looked up at the first load.
HRESULT Module(const std::string& path, DllGetClassObjectFunction** getClassObject) {
    // Two spellings of one file, such as a symbolic link and its target, must find the same entry,
    // so the search uses the resolved path.
    const std::string canonical = detail::CanonicalModulePath(path);
    Tables& t = State();
    {
        std::lock_guard lock(t.mutex);
        for (const auto& m : t.modules)
            if (m.path == canonical) {
                *getClassObject = m.getClassObject;
                return S_OK;
            }
    }
    // Loading runs the module's initialisers, which may call back into this system: not under
    // the lock.
    detail::ModuleHandle handle = detail::LoadModule(canonical);
    if (handle == nullptr)
        return CO_E_DLLNOTFOUND;
    auto* get = reinterpret_cast<DllGetClassObjectFunction*>(
        detail::ModuleSymbol(handle, "DllGetClassObject"));
    auto* canUnload =
        reinterpret_cast<DllCanUnloadNowFunction*>(detail::ModuleSymbol(handle, "DllCanUnloadNow"));
    // Without DllGetClassObject the module can serve no class, so the load is undone and nothing
    // is listed. A missing DllCanUnloadNow is accepted.
    if (get == nullptr) {
        detail::UnloadModule(handle);
        return CO_E_ERRORINDLL;
    }
    // The lock was dropped while loading, so the list has to be searched again before adding to
    // it; otherwise one module could be entered twice.
    std::lock_guard lock(t.mutex);
    for (const auto& m : t.modules)
        if (m.path == canonical) {
            // Another thread loaded it meanwhile; the loader counts our load, so drop it.
            detail::UnloadModule(handle);
            *getClassObject = m.getClassObject;
            return S_OK;
        }
    t.modules.push_back({canonical, handle, get, canUnload});
    *getClassObject = get;
    return S_OK;
}

// The module path registered for a class. A missing key, and a value that is missing or not text,
// all come back as an empty string, which CoGetClassObject reports as REGDB_E_CLASSNOTREG.
std::string ServerOf(const CLSID& clsid) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\" + StringFromCLSID(clsid) + "\\InprocServer32",
                     &key) != ERROR_SUCCESS)
        return {};
    std::string path;
    if (RegQueryValueEx(key, "", path) != ERROR_SUCCESS)
        path.clear();
    RegCloseKey(key);
    return path;
}

} // namespace

HRESULT CLSIDFromProgID(const std::string& progId, CLSID* clsid) {
    if (clsid == nullptr)
        return E_POINTER;
    HKEY key = nullptr;
    // A backslash separates key names, so a ProgID with one would reach a nested key instead of
    // naming a single key.
    if (progId.empty() || progId.find('\\') != std::string::npos ||
        RegOpenKeyEx(HKEY_CLASSES_ROOT, progId + "\\CLSID", &key) != ERROR_SUCCESS)
        return CO_E_CLASSSTRING;
    std::string text;
    const long status = RegQueryValueEx(key, "", text);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? CLSIDFromString(text, clsid) : CO_E_CLASSSTRING;
}

HRESULT CoGetClassObject(const CLSID& clsid, DWORD context, const IID& iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // The in-process bit is needed even for a class object registered in this process; other bits
    // beside it are ignored.
    if ((context & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    {
        Tables& t = State();
        std::lock_guard lock(t.mutex);
        // Newest first: if cookies 1 and 2 were given for the same class, 2 answers, and once 2 is
        // revoked 1 answers again. The query runs under the lock, so another thread cannot revoke
        // and release the object in the middle of it.
        for (auto it = t.classObjects.rbegin(); it != t.classObjects.rend(); ++it)
            if (it->clsid == clsid)
                return it->object->QueryInterface(iid, object);
    }
    if (clsid == CLSID_StdComponentCategoriesMgr)
        return StandardCategoryManagerClass()->QueryInterface(iid, object);
    const std::string server = ServerOf(clsid);
    if (server.empty())
        return REGDB_E_CLASSNOTREG;
    return CoGetClassObjectFromModule(server, clsid, iid, object);
}

HRESULT CoGetClassObjectFromModule(const std::string& modulePath, const CLSID& clsid,
                                   const IID& iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    DllGetClassObjectFunction* get = nullptr;
    if (HRESULT hr = Module(modulePath, &get); FAILED(hr))
        return hr;
    // The mutex is free again here, so the module's entry point may itself look up classes or
    // create objects.
    return get(clsid, iid, object);
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid,
                         void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // The factory is needed for this one creation only. `outer` goes to it unchanged, so the
    // factory decides whether it accepts aggregation.
    ComPtr<IClassFactory> factory;
    if (HRESULT hr = CoGetClassObject(clsid, context, IID_IClassFactory, factory.PutVoid());
        FAILED(hr))
        return hr;
    return factory->CreateInstance(outer, iid, object);
}

HRESULT CoRegisterClassObject(const CLSID& clsid, IUnknown* classObject, DWORD context,
                              DWORD /*flags*/, DWORD* cookie) {
    if (classObject == nullptr || cookie == nullptr)
        return E_INVALIDARG;
    if ((context & CLSCTX_INPROC_SERVER) == 0)
        return E_INVALIDARG;
    Tables& t = State();
    std::lock_guard lock(t.mutex);
    // The table's own reference keeps the object alive until the cookie is revoked, even if the
    // caller releases its own. The flags have no effect here.
    classObject->AddRef();
    *cookie = t.nextCookie++;
    t.classObjects.push_back({*cookie, clsid, classObject});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    IUnknown* object = nullptr;
    {
        Tables& t = State();
        std::lock_guard lock(t.mutex);
        for (auto it = t.classObjects.begin(); it != t.classObjects.end(); ++it)
            if (it->cookie == cookie) {
                object = it->object;
                t.classObjects.erase(it);
                break;
            }
    }
    // No entry had this cookie: it was not given out, or it has been revoked already.
    if (object == nullptr)
        return E_INVALIDARG;
    // Released after the lock is dropped, because the last release may run a destructor that calls
    // back into this system.
    object->Release();
    return S_OK;
}

// Works in two steps: under the lock it asks the modules and takes the willing ones off the list,
// then it unloads them without the lock, since unloading runs a module's finalisers, which may
// call back in.
void CoFreeUnusedLibraries() {
    std::vector<detail::ModuleHandle> unload;
    {
        Tables& t = State();
        std::lock_guard lock(t.mutex);
        for (auto it = t.modules.begin(); it != t.modules.end();) {
            if (it->canUnloadNow != nullptr && it->canUnloadNow() == S_OK) {
                unload.push_back(it->handle);
                it = t.modules.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto handle : unload)
        detail::UnloadModule(handle);
}

size_t CoLoadedModuleCount() {
    Tables& t = State();
    std::lock_guard lock(t.mutex);
    return t.modules.size();
}

} // namespace com
