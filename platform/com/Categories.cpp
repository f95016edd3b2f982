/*
 * Records component categories, and the classes that implement them, as keys under
 * HKEY_CLASSES_ROOT. Callers get the static class object, whose CreateInstance makes a manager,
 * and the manager's methods write the keys one entry at a time. The first failure ends a call, and
 * entries already written stay.
 */
#include "platform/com/Categories.h"

#include "platform/com/Registry.h"
#include "platform/com/WideText.h"

#include <cstdio>
#include <string>

namespace com {

namespace {

HRESULT FromRegistry(long status) {
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

// On success the caller owns the key and must close it.
HRESULT CreateKey(const std::string& path, HKEY* key) {
    return FromRegistry(RegCreateKeyEx(HKEY_CLASSES_ROOT, path, key));
}

class CategoryManager final : public SingleInterfaceObject<ICatRegister, IID_ICatRegister> {
public:
    HRESULT RegisterCategories(ULONG count, const CATEGORYINFO* categories) override {
        // A null array is accepted with a count of 0: the loop does not run and the call succeeds.
        if (categories == nullptr && count != 0)
            return E_POINTER;
        for (ULONG i = 0; i < count; ++i) {
            const CATEGORYINFO& info = categories[i];
            HKEY key = nullptr;
            HRESULT hr = CreateKey("Component Categories\\" + StringFromCLSID(info.catid), &key);
            if (FAILED(hr))
                return hr;
            // The value's name is the locale in lower-case hex without padding, so 0x409 becomes
            // "409". Eight digits and the terminator fit easily.
            char locale[16];
            std::snprintf(locale, sizeof locale, "%x", unsigned(info.lcid));
            char16_t description[128];
            std::copy(std::begin(info.szDescription), std::end(info.szDescription), description);
            // Ends the text even if the caller's array has no terminator, so the conversion cannot
            // run past the copy.
            description[127] = 0;
            hr = FromRegistry(RegSetValueEx(key, locale, NarrowFromWide(description)));
            // Closed before the result is looked at, so a failed write does not leak the key.
            RegCloseKey(key);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    // The key's existence is the whole record: no value is set.
    HRESULT RegisterClassImplCategories(const CLSID& clsid, ULONG count,
                                        const CATID* categories) override {
        if (categories == nullptr && count != 0)
            return E_POINTER;
        for (ULONG i = 0; i < count; ++i) {
            HKEY key = nullptr;
            const HRESULT hr =
                CreateKey("CLSID\\" + StringFromCLSID(clsid) + "\\Implemented Categories\\" +
                              StringFromCLSID(categories[i]),
                          &key);
            if (FAILED(hr))
                return hr;
            RegCloseKey(key);
        }
        return S_OK;
    }
};

class CategoryManagerClass final : public IClassFactory {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory)
            return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    // The class object lives as long as the component system.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* manager = new CategoryManager;
        const HRESULT hr = manager->QueryInterface(iid, object);
        // Drops this function's own reference only after QueryInterface has had the chance to take
        // one for the caller.
        manager->Release();
        return hr;
    }
    HRESULT LockServer(bool) override { return S_OK; }
};

} // namespace

IUnknown* StandardCategoryManagerClass() {
    // Built on the first call; later calls return the same object.
    static CategoryManagerClass manager;
    return &manager;
}

} // namespace com
