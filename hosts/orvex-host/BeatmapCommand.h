#pragma once

// `orvex-host beatmap SOUND --beats N [--cycles K] [--write] [--force]`: drafts the beat map of
// a recording of K cycles of N matras and prints it as one line of JSON; with --write it
// writes SOUND's xpp and reads it back as a load will.

#include <ostream>
#include <string>
#include <vector>

namespace host {

// `args` is everything after "beatmap". Returns 0 on success, 1 when the sound gives no beat
// map or it cannot be written (a message on `err`, nothing written), 2 for a usage error.
int RunBeatmap(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace host
