// The recording's WAV written directly, where there is no libsndfile: the 44-byte header of
// 16-bit PCM that the expansion writes (expand/SoundExpansion.h), which is libsndfile's for these
// files too, the frames as they come, and the two sizes patched at the end.
#include "hosts/orvex-host/RecordingFile.h"
#include "hosts/orvex-host/RecordingFormat.h"

#include "expand/SoundExpansion.h"

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

constexpr int64_t kHeaderBytes = 44;
constexpr int64_t kRiffSizeAt = 4;
constexpr int64_t kDataSizeAt = 40;
// The largest data a RIFF size can count.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);

class WavFormat final : public RecordingFormat {
public:
    WavFormat(RecordingFile& file, int channels) : file_(file), frameBytes_(channels * 2) {}

    void Write(const int16_t* frames, size_t count) override {
        // Little-endian samples, as the machine holds them.
        const int64_t bytes = int64_t(count) * frameBytes_;
        file_.Append(frames, bytes);
        dataBytes_ += uint64_t(bytes);
    }
    bool Finish() override {
        const uint64_t data = std::min(dataBytes_, kMaxDataBytes);
        const int64_t end = file_.Tell();
        const bool patched = Patch(kRiffSizeAt, uint32_t(data + kHeaderBytes - 8)) &&
                             Patch(kDataSizeAt, uint32_t(data));
        file_.Seek(end, SEEK_SET);
        return patched;
    }

private:
    bool Patch(int64_t at, uint32_t value) {
        const uint8_t field[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                                  uint8_t(value >> 24)};
        return file_.Seek(at, SEEK_SET) == at && file_.Append(field, sizeof field) == 4;
    }

    RecordingFile& file_;
    int frameBytes_;
    uint64_t dataBytes_ = 0;
};

} // namespace

std::unique_ptr<RecordingFormat> StartRecordingFormat(RecordingFile& file, int rate, int channels,
                                                      std::string& error) {
    if (rate <= 0 || channels <= 0) {
        error = "no such rate or channel count";
        return nullptr;
    }
    BASS_CHANNELINFO info{};
    info.freq = DWORD(rate);
    info.chans = DWORD(channels);
    uint8_t header[kHeaderBytes];
    expand::WriteWavHeader(header, info);
    file.Append(header, sizeof header);
    return std::make_unique<WavFormat>(file, channels);
}

} // namespace host
