#pragma once

#include "platform/com/Unknown.h"
#include "platform/framework/ComObject.h"

namespace framework::win {

// What a factory hands a Windows host for an object it made (holding its one reference): a
// control as the system's ActiveX object over it (OleControl.cpp), which takes the reference;
// any other object as it is. The interfaces have the system's layout, so the factory asks and
// releases them as its own.
com::IUnknown* HostObjectFor(ComObject* made);

} // namespace framework::win
