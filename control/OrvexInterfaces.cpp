// What the control offers its host beyond the framework's interfaces: its property page and,
// for a host built from the same sources, the record.

#include "control/OrvexClassIds.h"
#include "control/OrvexCtrl.h"

std::vector<com::CLSID> COrvexCtrl::GetPropertyPages() const {
    return {CLSID_OrvexPropPage};
}

void* COrvexCtrl::GetInterface(const com::IID& iid) {
    return iid == IID_IOrvexRecord ? this : nullptr;
}
