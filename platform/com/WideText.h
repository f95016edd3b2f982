#pragma once

// Automation's wide strings (UTF-16) and the narrow bytes the file system uses (UTF-8 here).
// Conversions never fail: what does not convert (a lone surrogate, a byte that starts no UTF-8
// sequence, an over-long or truncated sequence) becomes U+FFFD.

#include <string>
#include <string_view>

namespace com {

std::string NarrowFromWide(std::u16string_view wide);
std::u16string WideFromNarrow(std::string_view narrow);

} // namespace com
