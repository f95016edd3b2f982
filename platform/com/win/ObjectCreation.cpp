// Creating objects on Windows: the system's own CoCreateInstance (ole32) and registry. The
// category manager is the one class whose interface this layer declares itself (Categories.h
// keeps only the two calls a module makes), so it is handed out behind a small object that
// offers this layer's ICatRegister over the system's.
#include "platform/com/ObjectCreation.h"
#include "platform/com/Categories.h"
#include "platform/com/WideText.h"

// The system's headers after this project's: their result macros would rename its constants.
#include <windows.h>

#include <comcat.h>
#include <objbase.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace com {
namespace {

::GUID SystemGuid(const GUID& guid) {
    ::GUID system;
    static_assert(sizeof system == sizeof guid);
    std::memcpy(&system, &guid, sizeof system);
    return system;
}

class CategoryRegister final : public ICatRegister {
public:
    explicit CategoryRegister(::ICatRegister* system) : system_(system) {}

    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (!(iid == IID_IUnknown) && !(iid == IID_ICatRegister))
            return E_NOINTERFACE;
        AddRef();
        *object = static_cast<ICatRegister*>(this);
        return 0;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            system_->Release();
            delete this;
        }
        return left;
    }
    HRESULT RegisterCategories(ULONG count, const CATEGORYINFO* categories) override {
        std::vector<::CATEGORYINFO> infos(count);
        for (ULONG i = 0; i < count; ++i) {
            infos[i].catid = SystemGuid(categories[i].catid);
            infos[i].lcid = categories[i].lcid;
            static_assert(sizeof infos[i].szDescription == sizeof categories[i].szDescription);
            std::memcpy(infos[i].szDescription, categories[i].szDescription,
                        sizeof infos[i].szDescription);
        }
        return system_->RegisterCategories(count, infos.data());
    }
    HRESULT RegisterClassImplCategories(const CLSID& clsid, ULONG count,
                                        const CATID* categories) override {
        std::vector<::CATID> ids(count);
        for (ULONG i = 0; i < count; ++i)
            ids[i] = SystemGuid(categories[i]);
        return system_->RegisterClassImplCategories(SystemGuid(clsid), count, ids.data());
    }

private:
    ~CategoryRegister() = default;

    ::ICatRegister* system_;
    std::atomic<ULONG> references_{1};
};

// A host that never entered an apartment (a console program) gets one for its thread the
// first time it needs the system's COM, as a host of controls must; a thread that has one
// keeps it as it is.
template <class Call> HRESULT InApartment(Call call) {
    HRESULT hr = call();
    if (hr == CO_E_NOTINITIALIZED && SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        hr = call();
    return hr;
}

} // namespace

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid,
                         void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (clsid == CLSID_StdComponentCategoriesMgr && iid == IID_ICatRegister) {
        ::ICatRegister* system = nullptr;
        const HRESULT hr =
            ::CoCreateInstance(::CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                               ::IID_ICatRegister, reinterpret_cast<void**>(&system));
        if (FAILED(hr))
            return hr;
        *object = static_cast<ICatRegister*>(new CategoryRegister(system));
        return 0;
    }
    const ::GUID systemClass = SystemGuid(clsid);
    const ::GUID systemInterface = SystemGuid(iid);
    // This layer's interfaces have the system's layout: what the system hands out is used as is.
    return InApartment([&] {
        return ::CoCreateInstance(systemClass, reinterpret_cast<::IUnknown*>(outer), context,
                                  systemInterface, object);
    });
}

HRESULT CLSIDFromProgID(const std::string& progId, CLSID* clsid) {
    if (clsid == nullptr)
        return E_POINTER;
    const std::u16string wide = WideFromNarrow(progId);
    ::CLSID found;
    const HRESULT hr = InApartment(
        [&] { return ::CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(wide.c_str()), &found); });
    if (SUCCEEDED(hr)) {
        clsid->Data1 = found.Data1;
        clsid->Data2 = found.Data2;
        clsid->Data3 = found.Data3;
        std::memcpy(clsid->Data4, found.Data4, sizeof clsid->Data4);
    }
    return hr;
}

} // namespace com
