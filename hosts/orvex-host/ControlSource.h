#pragma once

// Where the host's controls come from: the component system, as any host gets them. The class
// is the one the registry gives the ProgID "ORVEX.OrvexCtrl.1"; when that is not registered,
// the module built beside this program serves instead, and the host says so once.

#include "control/interface/OrvexHostView.h"
#include "platform/com/Unknown.h"
#include "platform/framework/ControlObject.h"

#include "platform/com/TypeLib.h"
#include "platform/framework/Variant.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace host {

inline constexpr const char* kControlProgId = "ORVEX.OrvexCtrl.1";

// The module file beside the running program.
std::string ModuleBesideProgram();
// Another of the program's modules, `fileName`, where the control module is found: beside the
// program as built, or in the installed prefix's module folder.
std::string ModuleBesideProgram(const char* fileName);
// A file of the demo library, found from where the control module is (the demo beside it as
// built, or the installed prefix's share folder); empty when it is not there.
std::string DemoLibraryFile(const std::string& name);

class ControlSource {
public:
    // `note` hears, once, that the fallback module is used.
    ControlSource(std::string fallbackModule, std::ostream& note);

    // A new control, or an empty pointer with `error` set.
    com::ComPtr<framework::IControlObject> CreateControl(std::string& error);
    // Another class of the control's module (a property page), from where the control came.
    com::HRESULT CreateObject(const com::CLSID& clsid, const com::IID& iid, void** object);

    struct Property {
        std::string name; // as the control spells it
        framework::VarType type = framework::VarType::Empty;
    };
    // The control's property of that name (in any case), as the type library of the module
    // that serves the control gives it, before any control is made; nothing when there is no
    // such property, with `error` set when the library cannot be read.
    std::optional<Property> FindProperty(const std::string& name, std::string& error);

private:
    // The control's class, from the registry or the fallback module (said once).
    com::CLSID ControlClass();
    // The file of the module that serves the control's class.
    std::string ControlModule(const com::CLSID& clsid) const;

    std::string fallbackModule_;
    std::ostream& note_;
    bool noted_ = false;
    bool useFallback_ = false;
    com::ComPtr<com::ITypeLib> typeLibrary_;
};

// What a control made from the same sources as this host shows its host, or null; valid while
// the host holds the control.
IOrvexHostView* HostViewOf(framework::IControlObject& control);

} // namespace host
