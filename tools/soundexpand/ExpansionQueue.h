#pragma once

// Expands the files of one folder, one after the other or several at once, printing exactly
// what one-at-a-time work prints: a dot before each file, then what its expansion reports, in
// listing order.

#include <functional>
#include <string>
#include <vector>

namespace soundexpand {

// How many files are decoded at once: SOUNDEXPAND_JOBS from the environment, 1 without it or
// when it is no positive number; at most kMaxJobs.
constexpr unsigned kMaxJobs = 64;
unsigned JobsFromEnvironment();

// Returns whether every file was expanded or found expanded already.
bool ExpandFiles(const std::vector<std::string>& sources, unsigned jobs,
                 const std::function<void(const std::string&)>& print);

} // namespace soundexpand
