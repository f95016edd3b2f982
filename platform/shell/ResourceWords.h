#pragma once

// The words of one line of a resource description (the type library's, a dialog template's):
// blanks separate words, '#' begins a comment, and a quoted word keeps its quotes so that text
// is told from names. A quote left open gives nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

std::optional<std::vector<std::string>> ResourceWords(std::string_view line);

} // namespace shell
