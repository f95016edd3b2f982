#pragma once

// What the host knows of the talas a student practises with: beats, vibhags with their tali and
// khali marks, and the theka's bols per matra. The control knows none of this; the host turns a
// tala into beats per cycle and beat groups.

#include <span>
#include <string>
#include <string_view>

namespace host {

struct Vibhag {
    int beats;
    std::string_view mark; // "X" sam, "0" khali, "2", "3", ... the talis
};

struct Tala {
    std::string_view name;
    int beats;
    std::span<const Vibhag> vibhags;
    std::span<const std::string_view> bols; // the theka, one bol a matra
};

std::span<const Tala> Talas();

// By name, without regard to case; null for a tala the table does not hold.
const Tala* FindTala(std::string_view name);

// The tala a sound carries in its file name: the first word of the name (letters between
// anything else) that names a tala, so "demo/teentaal-uneven.wav" is teentaal. Null when none.
const Tala* TalaOfSound(std::string_view path);

// The vibhag matra `matra` (1-based) lies in, and whether it begins it.
struct MatraPlace {
    int vibhag; // 0-based
    bool first; // the matra carries the vibhag's mark
};
MatraPlace PlaceOfMatra(const Tala& tala, int matra);

// "4+4+4+4": the vibhags as a musician writes them.
std::string VibhagText(const Tala& tala);
// "X 2 0 3": the marks of the vibhags in order.
std::string MarksText(const Tala& tala);
// "dha dhin dhin dha | dha dhin ...": the theka, a bar between vibhags.
std::string ThekaText(const Tala& tala);

} // namespace host
