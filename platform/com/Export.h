#pragma once

// How a module declares the entry points it exports: C names, visible outside the module
// (everything else of a module stays inside it), returning a result.

#include "platform/com/HResult.h"

#ifdef _WIN32
// Windows modules name their exports in a module-definition file (control/module/win).
#define STDAPI extern "C" com::HRESULT
#else
#define STDAPI extern "C" __attribute__((visibility("default"))) com::HRESULT
#endif
