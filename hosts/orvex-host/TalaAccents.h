#pragma once

// How strongly a tala's theka strikes each matra, for the beat-map drafting: the bols with the
// bayan's open bass (dha, dhin, ge...) are the strong ones; the khali's light bols (tin, ta,
// na...) lack it. Sam and the vibhags show in that pattern.

#include "hosts/orvex-host/Talas.h"

#include <vector>

namespace host {

// One accent a matra, sam first: 1 for a bol with the bass, less for one without.
std::vector<float> TalaAccents(const Tala& tala);

} // namespace host
