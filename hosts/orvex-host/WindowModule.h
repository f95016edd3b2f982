#pragma once

// `play` (and `window`) run from a module of the program's own, loaded when asked for, so that
// every other verb starts without the window's libraries: SDL and the many it loads.

#include <ostream>
#include <string>
#include <vector>

namespace host {

// The module's file, found where the control module is, and its one entry point.
inline constexpr const char* kWindowModuleFileName = "orvex-window.so";
inline constexpr const char* kWindowModuleEntry = "OrvexRunPlay";
using WindowModuleEntry = int(const std::vector<std::string>& args, std::ostream& out,
                              std::ostream& err);

// `play` from the window's module, or a message on `err` when it cannot be loaded.
int RunPlayFromModule(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace host
