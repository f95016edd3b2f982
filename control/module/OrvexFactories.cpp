// The module's two class factories: the control and its property page.

#include "control/OrvexCtrl.h"
#include "control/interface/OrvexClassIds.h"
#include "control/module/OrvexIdentity.h"
#include "control/module/OrvexPropPage.h"
#include "platform/framework/ClassRegistration.h"
#include "platform/framework/ControlModule.h"
#include "platform/framework/ObjectFactory.h"

namespace {

// Turns the module's registration resource into registry entries for its two classes and supplies
// the function that creates an object of each. Both factories follow one path:
// UpdateRegistry(true) reads the identity afresh and hands it to the framework, while
// UpdateRegistry(false) needs only the class id and, for the control, the ProgID.
constexpr const char* kControlProgId = "ORVEX.OrvexCtrl.1";
constexpr const char* kPageProgId = "ORVEX.OrvexPropPage.1";

class COrvexCtrlFactory : public framework::ObjectFactory {
public:
    COrvexCtrlFactory()
        : ObjectFactory(
              CLSID_Orvex, []() -> framework::ComObject* { return new COrvexCtrl; }, kControlProgId,
              false) {}

    bool UpdateRegistry(bool enter) override {
        // Removal returns before the resource is read, so an unreadable resource cannot stop the
        // control from being unregistered.
        if (!enter)
            return framework::UnregisterClass(ClassId(), ProgId());
        const std::string module = framework::ControlModule::InstanceHandle();
        const auto identity = ReadOrvexIdentity(module);
        // Leaving here keeps the default zero ids of OrvexClassIdentity from being registered as
        // if they were real.
        if (!identity)
            return false;
        framework::ControlClassInfo info;
        info.module = module;
        info.clsid = ClassId();
        info.progId = ProgId();
        info.typeNameId = identity->control.typeNameId;
        info.bitmapId = identity->control.bitmapId;
        info.threading = identity->control.threading;
        info.miscStatus = identity->control.miscStatus;
        info.typeLib = LIBID_ORVEXLib;
        info.major = kOrvexLibMajor;
        info.minor = kOrvexLibMinor;
        return framework::RegisterControlClass(info);
    }
};

class COrvexPropPageFactory : public framework::ObjectFactory {
public:
    COrvexPropPageFactory()
        : ObjectFactory(
              CLSID_OrvexPropPage, []() -> framework::ComObject* { return new COrvexPropPage; },
              kPageProgId, false) {}

    bool UpdateRegistry(bool enter) override {
        // The page is entered without its ProgID, and removed the same way.
        if (!enter)
            return framework::UnregisterClass(ClassId(), {});
        const std::string module = framework::ControlModule::InstanceHandle();
        const auto identity = ReadOrvexIdentity(module);
        // The && guards the dereference: without an identity the result is false and nothing is
        // registered. Of the page's identity only the type name is passed on.
        return identity &&
               framework::RegisterPropertyPageClass(module, ClassId(), identity->page.typeNameId);
    }
};

// Constructed during static initialisation, with no caller in this file.
COrvexCtrlFactory controlFactory;
COrvexPropPageFactory pageFactory;

} // namespace
