#pragma once

// The sound of a run in virtual time: an offline output device that mixes exactly the frames
// each stretch of virtual time covers, and optionally records them to a WAV file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

class RecordingFile;

class VirtualAudio {
public:
    // Makes device 1 of the audio library an offline device for everything created later.
    VirtualAudio();
    ~VirtualAudio();
    VirtualAudio(const VirtualAudio&) = delete;
    VirtualAudio& operator=(const VirtualAudio&) = delete;

    // Mixes the frames between the virtual times `fromMs` and `toMs` (nothing while no device
    // is open). Frames are counted from the moment the device was found open, so no stretch is
    // mixed twice and rounding never drifts.
    void Advance(uint64_t fromMs, uint64_t toMs);

    // Records everything mixed from now on into a 16-bit stereo WAV at the output rate. The
    // file takes its name when the recording stops; until then an earlier file of that name
    // stays as it was. Returns false with `error` set when the file cannot be written. Any
    // earlier recording must have been stopped. `expectedMs`, when known, is how long it is
    // expected to run, so that its room on the disk is taken at once.
    bool Record(const std::string& path, std::string& error, uint64_t expectedMs = 0);
    // A write of the recording has failed; it will fail when stopped.
    bool RecordingFailed() const;
    // Completes the recording and gives it its name. False with `error` set when it could not
    // be written whole, the earlier file then left as it was. True when none was running.
    bool StopRecording(std::string& error);

private:
    uint32_t rate_ = 0;        // the rate of the device last seen open, 0 = none
    uint64_t epochMs_ = 0;     // when it was found open
    uint64_t framesMixed_ = 0; // since then
    std::vector<int16_t> block_;
    std::unique_ptr<RecordingFile> recording_;
};

} // namespace host
