#pragma once

// Sa as a note: the recording's Sa, the Sa a student sings in, and the key change between
// them. Notes are written C, C#, D, ... B (a flat, Db, is read too), with an octave where
// needed (C#3); without one, a change of key takes the nearest way.

#include <optional>
#include <string>
#include <string_view>

namespace host {

struct Note {
    int semitone = 0;          // 0 = C ... 11 = B
    std::optional<int> octave; // as in C#3, where middle C is C4
};

std::optional<Note> ParseNote(std::string_view text);

// "C#": the note's name with a sharp, without its octave.
std::string NoteName(int semitone);

// The cents that move a recording whose Sa is `recorded` to Sa `wanted`: exact when both carry
// an octave, else the nearest way (from -600 up to +600).
int CentsBetween(const Note& recorded, const Note& wanted);

// The Sa heard at `keyCents` from a recording in `recorded`, as the status shows it:
// "Sa D (+100 cents)" on a semitone, "Sa D -10 cents" between them (the nearest Sa and the cents
// off it).
std::string SaText(const Note& recorded, int keyCents);
// The nearest Sa alone, "D", for the status line's field.
std::string SaName(const Note& recorded, int keyCents);

} // namespace host
