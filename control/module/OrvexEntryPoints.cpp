// The module's four exported entry points. The framework is linked into the module, so its
// state on entry is already the module's own: there is no caller's state to switch from.

#include "control/interface/OrvexClassIds.h"
#include "control/module/Cathelp.h"
#include "platform/com/Export.h"
#include "platform/com/Registry.h"
#include "platform/framework/ClassRegistration.h"
#include "platform/framework/ControlModule.h"
#include "platform/framework/ObjectFactory.h"
#include "platform/shell/DebugOutput.h"

namespace {

// A registration is one change of the registry: read once, written once. When the store could
// not be written at the end, the type library, written first, is what failed.
com::HRESULT Committed(com::RegistryBatch& batch, com::HRESULT hr) {
    const long written = batch.Commit();
    return written == com::ERROR_SUCCESS || com::FAILED(hr) ? hr : com::SELFREG_E_TYPELIB;
}

com::HRESULT Register() {
    if (!framework::RegisterTypeLib(framework::ControlModule::InstanceHandle(), LIBID_ORVEXLib))
        return com::SELFREG_E_TYPELIB;

    if (!framework::ObjectFactory::UpdateRegistryAll(true))
        return com::SELFREG_E_CLASS;

    com::HRESULT hr =
        CreateComponentCategory(CATID_SafeForScripting, u"Controls that are safely scriptable");
    if (com::FAILED(hr))
        shell::OutputDebugString("Failed to create component category (scriptable)!\n");

    hr = CreateComponentCategory(CATID_SafeForInitializing,
                                 u"Controls safely initializable from persistent data");
    if (com::FAILED(hr))
        shell::OutputDebugString("Failed to create component category (persistence)!\n");

    hr = RegisterCLSIDInCategory(CLSID_Orvex, CATID_SafeForScripting);
    if (com::FAILED(hr))
        shell::OutputDebugString("Failed to register control as safe for scripting!\n");

    hr = RegisterCLSIDInCategory(CLSID_Orvex, CATID_SafeForInitializing);
    if (com::FAILED(hr))
        shell::OutputDebugString("Failed to register control as safe for initializing!\n");

    return hr;
}

com::HRESULT Unregister() {
    if (!framework::UnregisterTypeLib(LIBID_ORVEXLib, kOrvexLibMajor, kOrvexLibMinor, 0))
        return com::SELFREG_E_TYPELIB;

    if (!framework::ObjectFactory::UpdateRegistryAll(false))
        return com::SELFREG_E_CLASS;

    return com::S_OK;
}

} // namespace

STDAPI DllRegisterServer() {
    com::RegistryBatch batch;
    return Committed(batch, Register());
}

STDAPI DllUnregisterServer() {
    com::RegistryBatch batch;
    return Committed(batch, Unregister());
}

STDAPI DllGetClassObject(const com::CLSID& rclsid, const com::IID& riid, void** ppv) {
    return framework::ObjectFactory::DllGetClassObject(rclsid, riid, ppv);
}

STDAPI DllCanUnloadNow() {
    return framework::ObjectFactory::DllCanUnloadNow();
}
