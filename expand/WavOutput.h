#pragma once

// The WAV an expansion writes: the header, the samples as they come, the two sizes patched at
// the end, and the file put under its name only then (NewFile), never over anything.

#include "expand/NewFile.h"
#include "expand/SoundExpansion.h"

#include <cstdint>
#include <string>

namespace expand {

// What stands at a destination. Anything at the name counts, a dangling link and a folder
// included. One that is there but may not be read is reported as one that may not be written:
// it is never replaced, and the user learns that nothing was saved.
enum class Destination { Absent, Readable, Unreadable };
Destination Probe(const std::string& path);

class WavOutput {
public:
    // Opens the unnamed file and writes the header with both sizes 0. False when it cannot.
    bool Open(const std::string& destination, const BASS_CHANNELINFO& info);
    // False once a write has failed; later appends then write nothing.
    bool Append(const uint8_t* data, size_t bytes);
    // The samples written so far are dropped; the header stays.
    bool Restart();
    // Patches the sizes and gives the file its name: Expanded, DestinationExists when something
    // readable took the name meanwhile (it stays), else CannotSave.
    Outcome Finish();

private:
    std::string destination_;
    NewFile file_;
    uint64_t size_ = 0;
    bool ok_ = false;
};

} // namespace expand
