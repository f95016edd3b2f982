/*
 * Reads a companion file whole into memory in one call; a failed open returns early with only the
 * status set.
 */
#include "playback/CompanionFileOpener.h"

#include "platform/framework/File.h"

namespace playback {

beatmaps::CompanionFile OpenCompanionFile(const std::string& path) {
    beatmaps::CompanionFile found;
    framework::File file;
    if (!file.Open(path)) {
        // Checked only after a failed open, so a file that opens needs no second lookup.
        found.status = framework::File::Missing(path) ? beatmaps::ReadStatus::Absent
                                                      : beatmaps::ReadStatus::Unreadable;
        return found;
    }
    found.status = beatmaps::ReadStatus::Read;
    found.length = file.GetLength();
    found.bytes = file.ReadAll();
    file.Close();
    return found;
}

} // namespace playback
