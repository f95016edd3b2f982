#pragma once

// `orvex-host inspect SOUND [--loops N] [--beats N]`: reads the companion files of SOUND as a
// load does, opening no audio, and prints what they gave as one line of JSON.

#include "beatmaps/CompanionLoad.h"
#include "hosts/orvex-host/JsonWriter.h"

#include <ostream>
#include <string>
#include <vector>

namespace host {

// `args` is everything after "inspect". Returns 0 whenever the companion files could be
// examined (absent and rejected files included), 2 for a usage error.
int RunInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The slice-table fields a load gives a control, as keys of the object `json` is writing; the
// script runner's dump shows the same after a load.
void WriteBeatmapFields(const beatmaps::SoundLoad& load, JsonWriter& json);

} // namespace host
