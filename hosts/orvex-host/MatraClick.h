#pragma once

// The click a student hears at each matra: accented at sam, softer at khali, plain elsewhere.
// Where sam falls on the khali, as in rupak, sam's accent wins.

#include "hosts/orvex-host/Talas.h"

#include <cstdint>
#include <vector>

namespace host {

enum class ClickKind : uint8_t { None, Sam, Tali, Khali };
constexpr int kClickKinds = 4;

// The click of matra `matra` (1-based) of a cycle of `beats`; `tala` (may be null) gives the
// khalis when its beats are the cycle's.
ClickKind ClickOfMatra(const Tala* tala, int beats, int matra);

// The click's samples, stereo at `rate`: a short bright burst whose first sample is already at
// its loudest, so that where it begins is where it is heard.
std::vector<int16_t> ClickSamples(ClickKind kind, uint32_t rate);

} // namespace host
