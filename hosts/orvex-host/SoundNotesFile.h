#pragma once

// NAME.orvex beside a sound: what the host knows of the recording that its name cannot say.
// One `key value` a line: `tala teentaal`, `sa C#`. Blank lines and lines starting with # are
// passed over; an unknown key or a value that does not read is told, and the rest still holds.
// It is the host's own file; the control never reads it.

#include "hosts/orvex-host/SaNote.h"
#include "hosts/orvex-host/Talas.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct SoundNotes {
    const Tala* tala = nullptr;
    std::optional<Note> sa;
    std::vector<std::string> problems; // "line 3: no tala bhairav", one a line that did not read
};

SoundNotes ParseSoundNotes(std::string_view text);

// The notes file of `sound`: its name with .orvex for its extension.
std::string SoundNotesPath(const std::string& sound);

// The notes beside `sound`, empty notes when there is no such file.
SoundNotes ReadSoundNotes(const std::string& sound);

} // namespace host
