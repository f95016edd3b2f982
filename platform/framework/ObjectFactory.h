#pragma once

// A module's class factories. Each factory is a static object of the module, made when the
// module is loaded; it knows its class id, its ProgID and how to make an object, and enters or
// removes its class in the registry (UpdateRegistry). The module's DllGetClassObject and
// DllCanUnloadNow are answered from the list of a module's factories.

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"
#include "platform/framework/ComObject.h"

#include <string>

namespace framework {

class ObjectFactory : public com::IClassFactory {
public:
    // Makes one object holding one reference (the factory hands it on through QueryInterface).
    using Creator = ComObject* (*)();

    ObjectFactory(const com::CLSID& clsid, Creator create, const char* progId, bool multiInstance);
    virtual ~ObjectFactory();
    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

    // The factory lives as long as its module: references are not counted.
    com::HRESULT QueryInterface(const com::IID& iid, void** object) override;
    com::ULONG AddRef() override { return 2; }
    com::ULONG Release() override { return 1; }
    com::HRESULT CreateInstance(com::IUnknown* outer, const com::IID& iid, void** object) override;
    com::HRESULT LockServer(bool lock) override;

    // Enters (true) or removes (false) this factory's class in the registry.
    virtual bool UpdateRegistry(bool enter) = 0;

    const com::CLSID& ClassId() const { return clsid_; }
    const std::string& ProgId() const { return progId_; }
    bool IsMultiInstance() const { return multiInstance_; }

    // Every factory of this module, until one fails.
    static bool UpdateRegistryAll(bool enter);
    // The factory of `clsid` among this module's (CLASS_E_CLASSNOTAVAILABLE when none).
    static com::HRESULT DllGetClassObject(const com::CLSID& clsid, const com::IID& iid,
                                          void** object);
    // S_OK when no object of this module exists and no lock is held, else S_FALSE.
    static com::HRESULT DllCanUnloadNow();

private:
    com::CLSID clsid_;
    Creator create_;
    std::string progId_;
    bool multiInstance_;
    ObjectFactory* next_ = nullptr;
};

} // namespace framework
