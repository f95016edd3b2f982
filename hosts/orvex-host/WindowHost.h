#pragma once

// `orvex-host play SOUND [options]` (also `window`): the practice window. One control across the
// top of a real window with real sound, a status area under it, and keys for what a student
// changes while practising. Every key's effect is printed as one line on `out`, so that the
// window can be scripted and tested.

#include <ostream>
#include <string>
#include <vector>

namespace host {

int RunPlay(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace host
