#pragma once

#include <string>

namespace shell {

// The debugger output: messages for a developer, never for the user. Without a debugger that
// collects them (there is no such channel here) they go to standard error, unbuffered, as they
// are (no line feed is added).
void OutputDebugString(const std::string& text);

} // namespace shell
