// What the control offers its host beyond the framework's interfaces: its property page and,
// for a host built from the same sources, the host view.

#include "control/OrvexCtrl.h"
#include "control/interface/OrvexClassIds.h"

std::vector<com::CLSID> COrvexCtrl::GetPropertyPages() const {
    return {CLSID_OrvexPropPage};
}

void* COrvexCtrl::GetInterface(const com::IID& iid) {
    return iid == IID_IOrvexHostView ? static_cast<IOrvexHostView*>(this) : nullptr;
}
