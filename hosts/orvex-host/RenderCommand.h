#pragma once

// `orvex-host render SOUND [options]`: a practice session without window or device, in virtual
// time. The control loops SOUND as the practice window would, the sound is written to a WAV
// file and the cycle as it stands at the end to a PNG, and what was rendered is printed.

#include "hosts/orvex-host/ControlSource.h"

#include <ostream>
#include <string>
#include <vector>

namespace host {

// `args` is everything after "render". `terminal`: standard error is a terminal, so a render
// that takes more than a second shows its progress there. The controls come from the
// component system, or from `fallbackModule` when the control is not registered. Returns 0
// after a render, 1 when the sound, an output file or the control could not be opened, 2 for a
// usage error.
int RunRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              bool terminal, const std::string& fallbackModule = ModuleBesideProgram());

} // namespace host
