#pragma once

// From the bols a theka is written in to the strokes a player's hands make.

#include "tools/demolibrary/TablaStrokes.h"

#include <optional>
#include <string_view>
#include <vector>

namespace demolibrary {

// The strokes sounding together for one syllable: "dha" is ge on the bayan with ta on the dayan.
using Syllable = std::vector<Stroke>;

// A bol of one matra as the syllables that share it evenly: "dhage" is dha then ge, each half a
// matra; "tirakita" four quarters. Empty when a part of it is no syllable known here.
std::optional<std::vector<Syllable>> SyllablesOfBol(std::string_view bol);

} // namespace demolibrary
