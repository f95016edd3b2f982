/*
 * Opens sound files as PCM and lets opens of the same unchanged file share one set of samples.
 * Open looks for samples still in use, then tries to map a 16-bit WAV, and decodes as the last
 * resort. The entries refer to samples weakly, so remembering a sound does not keep it in memory.
 * The exception is the one sound accepted by HandOver, held until its WAV is opened, another
 * replaces it or DropHandOver is called. The mutex guards the entries and that sound, and the
 * functions ending in Locked need it held.
 */
#include "platform/audio/SoundCache.h"

#include "platform/audio/SoundCounters.h"
#include "platform/audio/SoundDecoder.h"
#include "platform/audio/WavLayout.h"
#include "platform/audio/bass.h"
#include "platform/shell/RegularFile.h"
#ifdef _WIN32
#include "platform/audio/win/FileIdentity.h"
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace audio::detail {
namespace {

constexpr int16_t kLowest = -32768;
constexpr int16_t kRaisedLowest = -32767;

#ifndef _WIN32
FileIdentity IdentityOf(const struct stat& st) {
    // Size and time belong to the identity, so a file rewritten under the same inode stops
    // matching once either differs. A time of 2 s and 5 ns becomes 2000000005.
    return FileIdentity{st.st_dev, st.st_ino, st.st_size,
                        int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}
#endif

// A regular file opened without blocking (anything else does not open), with its identity.
struct OpenFile {
    explicit OpenFile(const char* path)
        : descriptor(path ? shell::OpenRegularFile(path) : shell::FileDescriptor()),
          fd(descriptor.Get()) {}

    std::optional<FileIdentity> Identity() const {
#ifdef _WIN32
        return IdentityOfOpenFile(fd);
#else
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        return IdentityOf(st);
#endif
    }

    // Must stay declared before fd, whose initialiser reads it.
    shell::FileDescriptor descriptor;
    int fd;
};

// The samples of a 16-bit PCM WAV, mapped in place; empty for any other file.
std::optional<PcmSound> MapWav(const OpenFile& file, const FileIdentity& identity) {
    const std::optional<PcmWavLayout> layout = ReadPcmWavLayout(file.fd, uint64_t(identity.size));
    if (!layout)
        return std::nullopt;
    std::unique_ptr<SampleStorage> storage = SampleStorage::MapFile(
        file.fd, layout->dataOffset, size_t(layout->frames * layout->channels));
    if (!storage)
        return std::nullopt;
    PcmSound sound;
    sound.storage = std::move(storage);
    sound.rate = layout->rate;
    sound.channels = layout->channels;
    sound.originalBits = 16;
    sound.containerType = BASS_CTYPE_STREAM_WAV;
    return sound;
}

} // namespace

SoundCache& SoundCache::Instance() {
    // Never destroyed, like the engine it serves.
    static SoundCache* cache = new SoundCache;
    return *cache;
}

std::optional<PcmSound> SoundCache::FindLocked(const FileIdentity& file) {
    // A hand-over serves one open: its samples move to the caller, and only a weak entry is left
    // for later opens.
    if (handedOverFile_ == file) {
        PcmSound sound = std::move(handedOver_);
        handedOver_ = PcmSound{};
        handedOverFile_.reset();
        RememberLocked(file, sound);
        return sound;
    }
    for (const Entry& e : entries_) {
        if (e.file != file)
            continue;
        PcmSound sound = e.format;
        sound.storage = e.storage.lock();
        if (sound.storage)
            return sound;
    }
    return std::nullopt;
}

void SoundCache::RememberLocked(const FileIdentity& file, const PcmSound& sound) {
    // Dropping the file's old entry keeps one per file, even when two threads miss and load it at
    // once: the later load is remembered, and both sounds stay valid.
    std::erase_if(entries_,
                  [&file](const Entry& e) { return e.file == file || e.storage.expired(); });
    PcmSound format = sound;
    // A strong reference kept here would stop the entry from ever expiring.
    format.storage.reset();
    entries_.push_back(Entry{file, sound.storage, format});
}

int SoundCache::Open(const char* path, PcmSound& sound) {
    const OpenFile file(path);
    const std::optional<FileIdentity> identity = file.Identity();
    if (identity) {
        // Held for the lookup alone: mapping or decoding below runs unlocked, so a slow load does
        // not hold up other opens.
        std::lock_guard<std::mutex> guard(mutex_);
        if (std::optional<PcmSound> held = FindLocked(*identity)) {
            sound = std::move(*held);
            CountLoad(LoadKind::Shared);
            return BASS_OK;
        }
    }
    PcmSound loaded;
    LoadKind kind = LoadKind::Decoded;
    if (std::optional<PcmSound> mapped = identity ? MapWav(file, *identity) : std::nullopt) {
        loaded = std::move(*mapped);
        kind = LoadKind::Mapped;
    } else if (int error = DecodeSoundFile(file.fd, loaded); error != BASS_OK) {
        return error;
    }
    CountLoad(kind);
    if (identity) {
        std::lock_guard<std::mutex> guard(mutex_);
        RememberLocked(*identity, loaded);
    }
    sound = std::move(loaded);
    return BASS_OK;
}

bool SoundCache::HandOver(const PcmSound& sound, const char* wavPath, bool minimumRaised) {
    if (!sound.storage || sound.storage->IsMapped())
        return false;
    const OpenFile file(wavPath);
    // The WAV must be fully written by now: a later change to its size or time would keep the
    // hand-over from being found.
    const std::optional<FileIdentity> identity = file.Identity();
    if (!identity)
        return false;
    const std::optional<PcmWavLayout> layout = ReadPcmWavLayout(file.fd, uint64_t(identity->size));
    if (!layout || layout->channels != sound.channels || layout->rate != sound.rate ||
        int64_t(layout->frames) != sound.Frames())
        return false;
    std::lock_guard<std::mutex> guard(mutex_);
    std::shared_ptr<const SampleStorage> storage = sound.storage;
    const int16_t* samples = sound.Samples();
    const size_t count = sound.storage->Count();
    if (minimumRaised && std::find(samples, samples + count, kLowest) != samples + count) {
        // No one else may see the samples change: once the cache forgets them, a sound held by
        // the stream alone (besides the caller's copy and this one) is ours to change.
        std::erase_if(entries_, [&storage](const Entry& e) { return e.storage.lock() == storage; });
        // Counts the references of the stream, the caller and this function. An earlier hand-over
        // of the same samples would make it 4, and they are then copied.
        constexpr long kStreamAndCopies = 3;
        std::shared_ptr<const SampleStorage> raised;
        if (storage.use_count() <= kStreamAndCopies) {
            raised = std::move(storage);
        } else {
            std::unique_ptr<SampleStorage> copy = SampleStorage::Allocate(count);
            if (!copy)
                return false;
            std::copy(samples, samples + count, copy->Data());
            raised = std::move(copy);
        }
        int16_t* writable = const_cast<SampleStorage&>(*raised).Data();
        std::replace(writable, writable + count, kLowest, kRaisedLowest);
        storage = std::move(raised);
    }
    PcmSound wav = sound;
    wav.storage = std::move(storage);
    wav.originalBits = 16;
    wav.containerType = BASS_CTYPE_STREAM_WAV;
    // Set last, so that a false return leaves an earlier hand-over in place.
    handedOverFile_ = *identity;
    handedOver_ = std::move(wav);
    return true;
}

void SoundCache::DropHandOver() {
    // Declared outside the lock, so that samples whose last holder this is are unmapped after the
    // mutex is released.
    PcmSound dropped;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        dropped = std::move(handedOver_);
        handedOver_ = PcmSound{};
        handedOverFile_.reset();
    }
}

} // namespace audio::detail
