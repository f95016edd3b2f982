#pragma once

// A string's bytes as a reader takes them.

#include <cstdint>
#include <span>
#include <string>

namespace testsupport {

inline std::span<const uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

} // namespace testsupport
