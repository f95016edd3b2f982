#pragma once

// `orvex-host window SOUND [--speed F] [--size WxH]`: the practice window. One control in a real
// window with real sound: it loops SOUND at the speed factor and draws the cycle; a click sets
// the start point for the next load, space stops and plays, + and - change the speed factor by
// 0.05 from the next step on, Escape or closing the window ends it.

#include <ostream>
#include <string>
#include <vector>

namespace host {

int RunWindow(const std::vector<std::string>& args, std::ostream& err);

} // namespace host
