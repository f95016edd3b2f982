// Debug messages go to the debugger's output, where a developer's debugger (or Wine's
// +debugstr channel) shows them; a user never sees them.
#include "platform/shell/DebugOutput.h"

#include <windows.h>
// The shell's own name, not the system's macro.
#undef OutputDebugString

namespace shell {

void OutputDebugString(const std::string& text) {
    ::OutputDebugStringA(text.c_str());
}

} // namespace shell
