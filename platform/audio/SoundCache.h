#pragma once

#include "platform/audio/PcmSound.h"

#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <vector>

namespace audio::detail {

// A file as it is now: a file changed since has another identity.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;

    bool operator==(const FileIdentity&) const = default;
};

// One sound for every stream of the same file: the streams hold it, the cache only remembers
// it, so it is freed with its last stream. Never touched by the mixer: its lock is its own.
class SoundCache {
public:
    static SoundCache& Instance();

    // The sound of the file at `path`: the one already held for it, else its mapped samples
    // when it is a WAV in the engine's layout, else decoded now. BASS_OK or the error code of
    // BASS_StreamCreateFile. On the caller's thread, never under the engine lock.
    int Open(const char* path, PcmSound& sound);

    // See audio::HandOverDecodedSound; `sound` is the decoding stream's.
    bool HandOver(const PcmSound& sound, const char* wavPath, bool minimumRaised);
    // BASS_Free: a kept hand-over goes.
    void DropHandOver();

private:
    struct Entry {
        FileIdentity file;
        std::weak_ptr<const SampleStorage> storage;
        PcmSound format; // without its storage
    };

    std::optional<PcmSound> FindLocked(const FileIdentity& file);
    void RememberLocked(const FileIdentity& file, const PcmSound& sound);

    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::optional<FileIdentity> handedOverFile_;
    PcmSound handedOver_;
};

} // namespace audio::detail
