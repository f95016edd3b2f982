#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gfx {

// The font file that stands for a face name on this machine.
struct FontFile {
    std::string path;
    int index = 0;      // face index inside the file (collections hold several)
    std::string family; // the family actually found, e.g. "Liberation Sans" for "Arial"
};

// Asks fontconfig for the best face for `face` at `weight` (100..900, 400 regular, 700 bold; 0 is
// taken as 400). Metric aliases apply, so "Arial" finds a metric-compatible face where Arial itself
// is not installed. Empty only when the machine has no usable font at all. Thread-safe.
std::optional<FontFile> FindFontFile(std::string_view face, int weight);

} // namespace gfx
