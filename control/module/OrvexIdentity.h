#pragma once

// How the module's classes are entered in the registry, as its registration resource 1 says:
// the type-name string, the toolbox bitmap, the threading model and the misc status.

#include "platform/framework/ClassRegistration.h"

#include <optional>
#include <string>

struct OrvexClassIdentity {
    int32_t typeNameId = 0;
    int32_t bitmapId = 0;
    framework::ThreadingModel threading = framework::ThreadingModel::Apartment;
    uint32_t miscStatus = 0;
};

struct OrvexIdentity {
    OrvexClassIdentity control;
    OrvexClassIdentity page;
};

// Nothing when the module has no readable registration resource.
std::optional<OrvexIdentity> ReadOrvexIdentity(const std::string& module);
