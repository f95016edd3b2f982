#pragma once

// Fields of the one-line JSON objects the host prints, read back by key for tests: a number
// array or the text of a scalar. Enough for the host's own output, no general parser.

#include <string>
#include <vector>

namespace testsupport {

// The numbers of the array under `key`; empty when there is none.
std::vector<double> JsonNumbers(const std::string& json, const std::string& key);

// The text of the scalar under `key` as printed (strings keep their quotes); "" when absent.
std::string JsonScalar(const std::string& json, const std::string& key);

} // namespace testsupport
