/*
 * Drives the offline output device by elapsed virtual time. Each advance turns the time since the
 * device was found open into a total frame count and renders blocks until that total is reached.
 * Blocks go straight into the running recording's buffer, or into a scratch block when there is
 * none.
 */
#include "hosts/orvex-host/VirtualAudio.h"

#include "hosts/orvex-host/RecordingFile.h"
#include "platform/audio/OutputDevice.h"

#include <algorithm>

namespace host {

namespace {
constexpr size_t kBlockFrames = 4096;
constexpr int kOutputChannels = 2;
constexpr uint32_t kDefaultRecordRate = 44100;
} // namespace

VirtualAudio::VirtualAudio() : block_(kBlockFrames * kOutputChannels) {
    audio::SelectOutput(audio::OutputKind::Offline);
}

// Defined here because unique_ptr needs the complete RecordingFile, which the header only
// forward-declares.
VirtualAudio::~VirtualAudio() = default;

void VirtualAudio::Advance(uint64_t fromMs, uint64_t toMs) {
    const uint32_t rate = audio::OutputRate();
    if (rate != rate_) {
        // Opened, closed or reopened since the last stretch: count from here.
        rate_ = rate;
        epochMs_ = fromMs;
        framesMixed_ = 0;
    }
    if (rate_ == 0 || toMs <= epochMs_)
        return;
    // Rounds the running total, not each stretch: at 44100 Hz, 1, 2 and 3 ms give 44, 88 and 132
    // frames.
    const uint64_t target = (toMs - epochMs_) * rate_ / 1000;
    while (framesMixed_ < target) {
        size_t want = size_t(std::min<uint64_t>(target - framesMixed_, kBlockFrames));
        // Mixed straight into the recording's block, where one is being written.
        int16_t* into = recording_ ? recording_->Room(want) : nullptr;
        const size_t got = audio::RenderOutput(into != nullptr ? into : block_.data(), want);
        // The shortfall stays in framesMixed_, so the next call asks for it again.
        if (got == 0)
            break;
        framesMixed_ += got;
        if (into != nullptr)
            recording_->Added(got);
    }
}

bool VirtualAudio::Record(const std::string& path, std::string& error, uint64_t expectedMs) {
    auto recording = std::make_unique<RecordingFile>();
    const uint32_t rate = audio::OutputRate() != 0 ? audio::OutputRate() : kDefaultRecordRate;
    if (!recording->Open(path, int(rate), error, expectedMs * rate / 1000))
        return false;
    recording_ = std::move(recording);
    return true;
}

bool VirtualAudio::RecordingFailed() const {
    return recording_ && recording_->Failed();
}

bool VirtualAudio::StopRecording(std::string& error) {
    if (!recording_)
        return true;
    const bool finished = recording_->Finish(error);
    // Dropped even when Finish fails, so a second stop returns true.
    recording_.reset();
    return finished;
}

} // namespace host
