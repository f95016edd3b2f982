// soundexpand MODE FOLDER...: expands every MP3 of the folders into a 16-bit PCM WAV beside it
// (any MODE but "-d"), or deletes the folders' WAV files ("-d"). Writes only to standard output.

#include "expand/NewFile.h"
#include "platform/audio/bass.h"
#include "platform/shell/Temporaries.h"
#include "tools/soundexpand/ExpansionQueue.h"
#include "tools/soundexpand/FolderListing.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kExitDone = 0;   // every file handled (and after a failed library start)
constexpr int kExitFailed = 1; // a file failed, or a folder could not be listed
constexpr int kExitUsage = 2;

constexpr DWORD kDecodeRate = 44100;
constexpr int kNoSoundDevice = 0;

constexpr const char* kUsage = "Usage: soundexpand -d|-x FOLDER [FOLDER...]\n";
constexpr const char* kDeleting = "Deleting sound files";
constexpr const char* kExpanding =
    "Expanding 20+ sound files for fast access; one '.' per sound file\n"
    "Please wait - this window will close when complete.";

// Printed as it happens, so the dots show the progress.
void Print(const std::string& text) {
    if (text.empty())
        return;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// The system's error codes are printed unsigned, as the listing's were.
std::string Code(int code) {
    return std::to_string(unsigned(code));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        Print(kUsage);
        return kExitUsage;
    }
    const bool deleting = std::strcmp(argv[1], "-d") == 0;

    if (BASS_GetVersion() != BASS_VERSION) {
        Print("BASS version 2.1 was not loaded\n");
        return kExitFailed;
    }
    // Decoding only: no update thread, and the library's no-sound device.
    BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, 0);
    if (!BASS_Init(kNoSoundDevice, kDecodeRate, 0, nullptr, nullptr)) {
        std::printf("Error(%d): %s\n", BASS_ErrorGetCode(), "Can't initialize device");
        std::fflush(stdout);
        BASS_Free();
        return kExitDone;
    }

    Print(deleting ? kDeleting : kExpanding);
    const unsigned jobs = deleting ? 1 : soundexpand::JobsFromEnvironment();
    bool allHandled = true;
    for (int i = 2; i < argc; ++i) {
        const std::string folder = argv[i];
        const soundexpand::FolderListing listing =
            soundexpand::ListFolder(folder, deleting ? "*.wav" : "*.mp3");
        if (listing.startError != 0) {
            // The end, at once: later folders are not looked at.
            Print("Invalid file handle. Error is " + Code(listing.startError) + "\n");
            return kExitFailed;
        }
        std::vector<std::string> paths;
        paths.reserve(listing.names.size());
        for (const std::string& name : listing.names)
            paths.push_back(folder + "/" + name);
        if (deleting) {
            for (const std::string& path : paths) {
                Print(".");
                // unlink, not remove: a folder named like a WAV is no WAV to delete. A failure
                // is not reported, only counted.
                allHandled = ::unlink(path.c_str()) == 0 && allHandled;
            }
            // What an expansion killed on a file system without unnamed files left, silently.
            shell::RemoveStaleTemporariesIn(folder, ".wav", expand::NewFile::kTemporaryInfix);
        } else {
            allHandled = soundexpand::ExpandFiles(paths, jobs, Print) && allHandled;
        }
        if (listing.endError != 0) {
            Print("FindNextFile error. Error is " + Code(listing.endError) + "\n");
            allHandled = false;
        }
    }
    BASS_Free();
    return allHandled ? kExitDone : kExitFailed;
}
