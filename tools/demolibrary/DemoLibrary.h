#pragma once

// The demo sound library: a theka of each tala the host knows, at a moderate tempo, each with
// its beat map and its notes (NAME.orvex: tala and Sa); a teentaal variation that plays the same
// slices in another order on another grid; a teentaal played with an unsteady hand, whose snap
// file straightens the grid; and a vilambit teentaal at 40 bpm, its matras filled in.

#include <ostream>
#include <string>

namespace demolibrary {

// Writes the library into `folder` (which must exist): WAV sounds with their companion files.
// False with a message on `err` when a file cannot be written.
bool WriteDemoLibrary(const std::string& folder, std::ostream& out, std::ostream& err);

} // namespace demolibrary
