#pragma once

// Entering a module's classes and type library in the registry, and removing them. A control
// class is entered as:
//
//   CLSID\{clsid}                    default: the user type name (string resource)
//   CLSID\{clsid}\ProgID             default: the ProgID
//   CLSID\{clsid}\InprocServer32     default: the module file; "ThreadingModel"
//   CLSID\{clsid}\Control
//   CLSID\{clsid}\ToolboxBitmap32    default: "MODULE, BITMAP-ID"
//   CLSID\{clsid}\MiscStatus         default: "0";  MiscStatus\1 default: the misc status
//   CLSID\{clsid}\TypeLib            default: {libid}
//   CLSID\{clsid}\Version            default: "MAJOR.MINOR"
//   PROGID                           default: the user type name;  PROGID\CLSID default: {clsid}
//
// a property page class as its CLSID key with the type name and InprocServer32. Removing a
// class removes exactly these entries: what others entered below its CLSID key (the category
// manager's marks) stays, and the key goes only when nothing else is left in it.

#include "platform/com/Guid.h"

#include <cstdint>
#include <string>

namespace framework {

enum class ThreadingModel { Apartment, Free, Both };

struct ControlClassInfo {
    std::string module; // the module file
    com::CLSID clsid;
    std::string progId;
    int32_t typeNameId = 0; // string resource
    int32_t bitmapId = 0;   // bitmap resource
    ThreadingModel threading = ThreadingModel::Apartment;
    uint32_t miscStatus = 0;
    com::GUID typeLib;
    uint16_t major = 1;
    uint16_t minor = 0;
};

bool RegisterControlClass(const ControlClassInfo& info);
bool RegisterPropertyPageClass(const std::string& module, const com::CLSID& clsid,
                               int32_t typeNameId);
// `progId` may be empty (a class entered without one).
bool UnregisterClass(const com::CLSID& clsid, const std::string& progId);

// The type library of `module` (its type-library resource), which must be `libid`.
bool RegisterTypeLib(const std::string& module, const com::GUID& libid);
bool UnregisterTypeLib(const com::GUID& libid, uint16_t major, uint16_t minor, uint32_t lcid);

} // namespace framework
