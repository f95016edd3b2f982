#pragma once

// Creating objects for hosts: look a class up (registered class objects first, then the
// component system's own classes, then the classes root of the registry), load its module,
// ask the module's DllGetClassObject for the class factory and have it create the object.
// Modules stay loaded until CoFreeUnusedLibraries finds their DllCanUnloadNow answering S_OK;
// then they are let go, though on Linux their code and data stay mapped (ModuleLoader.cpp).
// Safe to call from any thread.

#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"

#include <string>

namespace com {

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 0x1;

// The signatures of a module's entry points.
using DllGetClassObjectFunction = HRESULT(const CLSID&, const IID&, void**);
using DllCanUnloadNowFunction = HRESULT();
using DllRegisterServerFunction = HRESULT();

// The class id a ProgID names (its CLSID key); CO_E_CLASSSTRING when the ProgID is not
// registered or names no class id.
HRESULT CLSIDFromProgID(const std::string& progId, CLSID* clsid);

// The factory of a class: REGDB_E_CLASSNOTREG when no module serves it, CO_E_DLLNOTFOUND when
// its module does not load, CO_E_ERRORINDLL when it exports no DllGetClassObject.
HRESULT CoGetClassObject(const CLSID& clsid, DWORD context, const IID& iid, void** object);
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid,
                         void** object);

// For a host that runs a module it was not given through the registry: the module is loaded
// like a registered one (and unloaded the same way); the rest is as CoGetClassObject.
HRESULT CoGetClassObjectFromModule(const std::string& modulePath, const CLSID& clsid,
                                   const IID& iid, void** object);

// A class object made available to this process ahead of the registry (a host's own classes,
// or a stand-in for a system class). The cookie revokes it.
HRESULT CoRegisterClassObject(const CLSID& clsid, IUnknown* classObject, DWORD context, DWORD flags,
                              DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);

// Unloads every loaded module whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// How many modules are loaded now (a host's diagnostics and tests).
size_t CoLoadedModuleCount();

} // namespace com
