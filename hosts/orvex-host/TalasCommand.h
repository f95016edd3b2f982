#pragma once

// `orvex-host talas`: the talas the host knows, one a line, as a student writes them down.

#include <ostream>
#include <string>
#include <vector>

namespace host {

// `args` is everything after "talas". Returns 0, or 2 for a usage error.
int RunTalas(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace host
