#pragma once

// The size of every table a companion file fills, and what became of one file at a lookup.

#include <cstdint>

namespace beatmaps {

constexpr int kMapEntries = 512;

// Kept for the inspector; a reader reports it, the lookup decides what it means.
enum class ReadStatus : uint8_t {
    NotTried, // the lookup stopped before this file
    Absent,   // did not open: nothing goes by its name
    // Goes by its name but does not open as a readable file (no read permission, a folder, a
    // special file): the lookup treats it as absent, only the report tells it apart.
    Unreadable,
    Read,
    Rejected, // a MIDI chunk tag did not match; the lookup went on as if it had been read
    NoBeats,  // a MIDI map with no note-on after time 0: treated as absent
};

} // namespace beatmaps
