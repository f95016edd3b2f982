/*
 * Keeps the module's factories on one linked list headed by firstFactory, and answers class
 * lookup, registration and unload queries from that list and two counts, live objects and server
 * locks. A factory links itself in when constructed and unlinks itself when destroyed. A host
 * obtains one through DllGetClassObject, then calls CreateInstance on it.
 */
#include "platform/framework/ObjectFactory.h"

#ifdef _WIN32
#include "platform/framework/win/HostObject.h"
#endif

#include <atomic>

namespace framework {

namespace {
// Constant-initialised, so factories made by any static initialiser of the module find it.
ObjectFactory* firstFactory = nullptr;
std::atomic<long> serverLocks{0};
} // namespace

ObjectFactory::ObjectFactory(const com::CLSID& clsid, Creator create, const char* progId,
                             bool multiInstance)
    : clsid_(clsid), create_(create), progId_(progId ? progId : ""), multiInstance_(multiInstance),
      next_(firstFactory) {
    // New factories go in at the head, so if two share a class id, the lookup finds the one
    // constructed last.
    firstFactory = this;
}

ObjectFactory::~ObjectFactory() {
    // Walks the links rather than the factories, so unlinking the head needs no special case.
    for (ObjectFactory** link = &firstFactory; *link != nullptr; link = &(*link)->next_)
        if (*link == this) {
            *link = next_;
            break;
        }
}

com::HRESULT ObjectFactory::QueryInterface(const com::IID& iid, void** object) {
    if (object == nullptr)
        return com::E_POINTER;
    *object = nullptr;
    if (iid != com::IID_IUnknown && iid != com::IID_IClassFactory)
        return com::E_NOINTERFACE;
    *object = static_cast<com::IClassFactory*>(this);
    return com::S_OK;
}

com::HRESULT ObjectFactory::CreateInstance(com::IUnknown* outer, const com::IID& iid,
                                           void** object) {
    if (object == nullptr)
        return com::E_POINTER;
    *object = nullptr;
    if (outer != nullptr)
        return com::CLASS_E_NOAGGREGATION;
    ComObject* made = create_();
    if (made == nullptr)
        return com::E_OUTOFMEMORY;
    made->SetClassId(clsid_);
#ifdef _WIN32
    // A host of the system's COM holds the control through the system's interfaces.
    com::IUnknown* unknown = win::HostObjectFor(made);
#else
    com::IUnknown* unknown = made->PrimaryInterface();
#endif
    // The creator's reference keeps the object alive during this query; if the query fails, the
    // Release below drops that reference.
    const com::HRESULT hr = unknown->QueryInterface(iid, object);
    unknown->Release(); // the object now lives by the caller's reference, or not at all
    return hr;
}

com::HRESULT ObjectFactory::LockServer(bool lock) {
    // An unlock at zero is ignored: a count of -1 would fail the == 0 test in DllCanUnloadNow and
    // keep the module loaded.
    if (lock)
        ++serverLocks;
    else if (serverLocks.load() > 0)
        --serverLocks;
    return com::S_OK;
}

bool ObjectFactory::UpdateRegistryAll(bool enter) {
    // Stops at the first failure without undoing the factories already updated.
    for (ObjectFactory* f = firstFactory; f != nullptr; f = f->next_)
        if (!f->UpdateRegistry(enter))
            return false;
    return true;
}

com::HRESULT ObjectFactory::DllGetClassObject(const com::CLSID& clsid, const com::IID& iid,
                                              void** object) {
    if (object == nullptr)
        return com::E_POINTER;
    *object = nullptr;
    for (ObjectFactory* f = firstFactory; f != nullptr; f = f->next_)
        if (f->clsid_ == clsid)
            return f->QueryInterface(iid, object);
    return com::CLASS_E_CLASSNOTAVAILABLE;
}

com::HRESULT ObjectFactory::DllCanUnloadNow() {
    return ComObject::LiveObjects() == 0 && serverLocks.load() == 0 ? com::S_OK : com::S_FALSE;
}

} // namespace framework
