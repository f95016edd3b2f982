#pragma once

#include "platform/framework/Types.h"
#include "platform/framework/Variant.h"

#include <string>
#include <vector>

namespace framework {

// A host's connection to a control's events; the ready-state notification arrives here too,
// as DISPID kDispidReadyStateChange with one long argument.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void OnEvent(DISPID id, const std::string& name, const std::vector<Variant>& args) = 0;
};

} // namespace framework
