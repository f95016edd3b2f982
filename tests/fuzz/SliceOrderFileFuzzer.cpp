// A slice order file of any bytes.

#include "beatmaps/SliceOrderFile.h"

#include <cstdlib>

namespace {
// The folder's 8 characters, a name of at most 127 and the 4 of ".wav" come to 139; a longer path
// built from a name that was read aborts.
constexpr size_t kFolderLength = sizeof("/sounds/") - 1;
constexpr size_t kLongestPath = kFolderLength + 127 + sizeof(".wav") - 1;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const beatmaps::SliceOrderReading reading = beatmaps::ReadSliceOrder({data, size});
    if (reading.soundName &&
        beatmaps::OtherSoundPath("/sounds/teen.wav", *reading.soundName).size() > kLongestPath)
        std::abort();
    return 0;
}
