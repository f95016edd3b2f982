// The recording's WAV through libsndfile, over the recording's file as its virtual I/O.
#include "hosts/orvex-host/RecordingFile.h"
#include "hosts/orvex-host/RecordingFormat.h"

#include <sndfile.h>

namespace host {

namespace {

// The callbacks get the recording's file back as the untyped user pointer given to
// sf_open_virtual, so this cast holds only while that pointer is a RecordingFile.
RecordingFile& Of(void* file) {
    return *static_cast<RecordingFile*>(file);
}

class SndfileFormat final : public RecordingFormat {
public:
    explicit SndfileFormat(SNDFILE* sound) : sound_(sound) {}
    ~SndfileFormat() override {
        if (sound_ != nullptr)
            sf_close(sound_);
    }
    SndfileFormat(const SndfileFormat&) = delete;
    SndfileFormat& operator=(const SndfileFormat&) = delete;

    void Write(const int16_t* frames, size_t count) override {
        sf_writef_short(sound_, frames, sf_count_t(count));
    }
    // Closing makes libsndfile bring the sizes in the WAV header up to date through the callbacks,
    // so the file must still be usable here. Clearing the handle keeps the destructor from closing
    // it twice; no Write may follow.
    bool Finish() override {
        const bool closed = sf_close(sound_) == 0;
        sound_ = nullptr;
        return closed;
    }

private:
    SNDFILE* sound_;
};

} // namespace

std::unique_ptr<RecordingFormat> StartRecordingFormat(RecordingFile& file, int rate, int channels,
                                                      std::string& error) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // SF_VIRTUAL_IO fixes this order: length, seek, read, write, tell.
    SF_VIRTUAL_IO io{
        [](void* f) -> sf_count_t { return Of(f).Length(); },
        [](sf_count_t offset, int whence, void* f) -> sf_count_t {
            return Of(f).Seek(offset, whence);
        },
        [](void* bytes, sf_count_t count, void* f) -> sf_count_t {
            return Of(f).Read(bytes, count);
        },
        [](const void* bytes, sf_count_t count, void* f) -> sf_count_t {
            return Of(f).Append(bytes, count);
        },
        [](void* f) -> sf_count_t { return Of(f).Tell(); },
    };
    // The callbacks keep reaching `file` by its address, so it has to outlive the returned format.
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (sound == nullptr) {
        // A failed open leaves no handle, so the reason is asked of the null one.
        error = sf_strerror(nullptr);
        return nullptr;
    }
    return std::make_unique<SndfileFormat>(sound);
}

} // namespace host
