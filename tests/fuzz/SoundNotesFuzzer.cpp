// A sound's notes file (NAME.orvex) of any bytes: read, never crashing; every problem names its
// line, and every Sa read is a note of the scale.

#include "hosts/orvex-host/SoundNotesFile.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const host::SoundNotes notes =
        host::ParseSoundNotes({reinterpret_cast<const char*>(data), size});
    for (const std::string& problem : notes.problems)
        if (problem.rfind("line ", 0) != 0)
            std::abort();
    if (notes.sa && (notes.sa->semitone < 0 || notes.sa->semitone > 11))
        std::abort();
    return 0;
}
