#include "platform/framework/ControlModule.h"

#include "platform/shell/ModuleResources.h"

namespace framework {

namespace {
ControlModule* currentModule = nullptr;
} // namespace

ControlModule::ControlModule() {
    currentModule = this;
}

ControlModule::~ControlModule() {
    if (currentModule == this)
        currentModule = nullptr;
}

ControlModule* ControlModule::Current() {
    return currentModule;
}

std::string ControlModule::InstanceHandle() {
    // The framework is linked into each module, so this code lies in the module asked about.
    return shell::ModuleFileName();
}

} // namespace framework
