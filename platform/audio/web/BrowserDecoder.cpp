// Decoding in the page. MPEG audio goes to libmpg123 (Mp3Decoder.cpp, as natively) and PCM WAVs
// of 8 and 16 bits to the module's own reader (PcmWavDecoder.h), both from the module's in-memory
// file system, so the page hears the samples the native control hears (BrowserSounds.h states what
// still differs). Any other file the page decoded with the browser (BrowserSounds.h) is taken as it
// is, for the file it was decoded from as that file is now.

#include "platform/audio/PcmWavDecoder.h"
#include "platform/audio/SoundCache.h"
#include "platform/audio/SoundDecoder.h"
#include "platform/audio/WavLayout.h"
#include "platform/audio/bass.h"
#include "platform/audio/web/BrowserSounds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace audio::web {
namespace {

constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 768000;

// A sound the page decoded, filled by the page after PrepareBrowserSound returns.
struct BrowserSound {
    std::string path;
    detail::FileIdentity file;
    std::shared_ptr<detail::SampleStorage> storage;
    detail::PcmSound format; // without its storage
};

std::vector<BrowserSound>& Sounds() {
    static auto* sounds = new std::vector<BrowserSound>;
    return *sounds;
}

std::optional<detail::FileIdentity> IdentityOf(const struct stat& st) {
    if (!S_ISREG(st.st_mode))
        return std::nullopt;
    return detail::FileIdentity{st.st_dev, st.st_ino, st.st_size,
                                int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// MPEG audio, as the native decoder tells it: a frame sync word at once, or an ID3v2 tag first.
bool StartsAsMpeg(int fd) {
    uint8_t head[3] = {};
    if (::pread(fd, head, sizeof head, 0) != ssize_t(sizeof head))
        return false;
    return (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0) ||
           (head[0] == 'I' && head[1] == 'D' && head[2] == '3');
}

} // namespace

int16_t* PrepareBrowserSound(const std::string& path, uint32_t channels, uint32_t rate,
                             size_t frames) {
    if (channels == 0 || channels > kMaxChannels || rate < kMinRate || rate > kMaxRate ||
        frames > SIZE_MAX / 4 / channels)
        return nullptr;
    // The page puts the file in place before handing over its decoding.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return nullptr;
    const std::optional<detail::FileIdentity> file = IdentityOf(st);
    if (!file)
        return nullptr;
    auto& sounds = Sounds();
    // One sound a path, as the page keeps one file a path: a new decoding replaces the old.
    std::erase_if(sounds, [&](const BrowserSound& s) { return s.path == path || s.file == *file; });
    try {
        std::shared_ptr<detail::SampleStorage> storage =
            detail::SampleStorage::Allocate(frames * channels);
        if (!storage)
            return nullptr;
        BrowserSound sound{path, *file, storage, {}};
        sound.format.rate = rate;
        sound.format.channels = channels;
        sound.format.containerType = BASS_CTYPE_STREAM_OTHER;
        sounds.push_back(std::move(sound));
        return storage->Data();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool ReadsSoundItself(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    // A PCM WAV of 8 or 16 bits whose samples cannot be read is the module's to refuse, as the
    // native build refuses it, not the browser's to decode.
    const bool reads = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                       (StartsAsMpeg(fd) || detail::ReadPcmWavLayout(fd, uint64_t(st.st_size)) ||
                        detail::DeclaresPcmWav(fd, uint64_t(st.st_size)));
    ::close(fd);
    return reads;
}

bool HasBrowserSound(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    const std::optional<detail::FileIdentity> file = IdentityOf(st);
    const auto& sounds = Sounds();
    return file && std::any_of(sounds.begin(), sounds.end(), [&](const BrowserSound& s) {
               return s.path == path && s.file == *file;
           });
}

} // namespace audio::web

namespace audio::detail {

int DecodeSoundFile(int fd, PcmSound& sound) {
    if (fd < 0)
        return BASS_ERROR_FILEOPEN;
    try {
        struct stat st {};
        const std::optional<FileIdentity> file =
            ::fstat(fd, &st) == 0 ? web::IdentityOf(st) : std::nullopt;
        const auto& sounds = web::Sounds();
        const auto found = std::find_if(sounds.begin(), sounds.end(),
                                        [&file](const auto& s) { return file && s.file == *file; });
        if (found != sounds.end()) {
            sound = found->format;
            sound.storage = found->storage;
            return BASS_OK;
        }
        if (!file)
            return BASS_ERROR_FILEOPEN;
        if (web::StartsAsMpeg(fd))
            return DecodeMpeg(fd, sound);
        return ReadPcmWav(fd, uint64_t(file->size), sound);
    } catch (const std::bad_alloc&) {
        sound = PcmSound{};
        return BASS_ERROR_MEM;
    }
}

} // namespace audio::detail
