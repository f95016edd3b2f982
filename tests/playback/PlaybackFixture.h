#pragma once

// Controls playing in virtual time on the offline device: sounds whose every frame says where
// it came from, beat maps written in code, and the rendered output read back as source frames.

#include "control/OrvexCtrl.h"
#include "platform/audio/OutputDevice.h"
#include "platform/audio/bass.h"
#include "tests/support/MidiWriter.h"
#include "tests/support/OfflineAudioTest.h"
#include "tests/support/RecordingSite.h"
#include "tests/support/Signals.h"
#include "tests/support/SourceFrames.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace playbacktest {

constexpr uint32_t kRate = 44100;
using testsupport::kSilence;
// A frame of a second sound, told apart from the first by its time code.
constexpr int64_t kSecondSound = 200000;

using testsupport::FirstDifference;
using testsupport::SourceFrames;

// What the output must be: runs of source frames and of silence, in order.
class Expected {
public:
    Expected& Run(int64_t from, int64_t count) {
        for (int64_t i = 0; i < count; ++i)
            frames_.push_back(from + i);
        return *this;
    }
    Expected& Silence(int64_t count) {
        frames_.insert(frames_.end(), size_t(count), kSilence);
        return *this;
    }
    Expected& Then(const Expected& other) {
        frames_.insert(frames_.end(), other.frames_.begin(), other.frames_.end());
        return *this;
    }
    Expected& Repeat(int times) {
        const std::vector<int64_t> once = frames_;
        for (int i = 1; i < times; ++i)
            frames_.insert(frames_.end(), once.begin(), once.end());
        return *this;
    }
    size_t Size() const { return frames_.size(); }
    const std::vector<int64_t>& Frames() const { return frames_; }

private:
    std::vector<int64_t> frames_;
};

// The first output frame where got and want differ, with both values, or "" when they agree.
// Beat map times, in ticks, for `beats` even beats.
inline std::vector<uint32_t> EvenBeats(int beats, uint32_t ticksPerBeat = 120) {
    std::vector<uint32_t> times;
    for (int k = 0; k <= beats; ++k)
        times.push_back(uint32_t(k) * ticksPerBeat);
    return times;
}

// Steps `from` .. `to` - 1 of an even grid of `beat`-frame slices played in order, each for
// `stepFrames` frames: its own frames, on into the next slices, then silence past the end of a
// recording of `length` frames whose frames are numbered from `first`.
inline Expected EvenSteps(int64_t stepFrames, int from, int to, int64_t beat, int64_t length,
                          int64_t first = 0) {
    Expected steps;
    for (int64_t q = from; q < to; ++q) {
        const int64_t start = q * beat;
        const int64_t heard = std::min(stepFrames, length - start);
        steps.Run(first + start, heard).Silence(stepFrames - heard);
    }
    return steps;
}

class PlaybackTest : public testsupport::OfflineAudioTest {
protected:
    // A control on the recording site; the first one starts the offline device.
    std::unique_ptr<COrvexCtrl> NewControl() {
        auto c = std::make_unique<COrvexCtrl>();
        c->SetSite(&site);
        if (audio::OutputRate() == 0) {
            EXPECT_EQ(c->initBass(), framework::kVariantTrue);
        }
        return c;
    }

    // A stereo 44100 Hz time-code sound of `frames` frames; its frames are numbered from
    // `first`. Returns its path.
    std::string Sound(const std::string& name, int64_t frames, int64_t first = 0,
                      int channels = 2) {
        std::vector<int16_t> samples;
        samples.reserve(size_t(frames * channels));
        for (int64_t f = 0; f < frames; ++f)
            for (int ch = 0; ch < channels; ++ch)
                samples.push_back(testsupport::TimeCodeSample(first + f, ch));
        const std::string path = dir.File(name);
        testsupport::WriteWav(path, {kRate, uint16_t(channels)}, samples);
        return path;
    }
    // A companion file of `sound`: its name with the last three characters replaced.
    std::string Companion(const std::string& sound, const std::string& extension,
                          const std::string& bytes) {
        const std::string path = sound.substr(0, sound.size() - 3) + extension;
        testsupport::WriteFile(path, bytes);
        return path;
    }
    std::string BeatMap(const std::string& sound, const std::vector<uint32_t>& times,
                        const std::string& extension = "xpp") {
        return Companion(sound, extension, testsupport::BeatMapFile(times));
    }

    static std::vector<int64_t> Render(size_t frames) {
        std::vector<int16_t> out(2 * frames);
        EXPECT_EQ(audio::RenderOutput(out.data(), frames), frames);
        return SourceFrames(out);
    }
    static std::vector<int16_t> RenderSamples(size_t frames) {
        std::vector<int16_t> out(2 * frames);
        EXPECT_EQ(audio::RenderOutput(out.data(), frames), frames);
        return out;
    }

    testsupport::TempDir dir;
    testsupport::RecordingSite site;
};

// Controls on a real mixing thread: SDL's dummy driver pulls the mix in real time.
class RealDeviceTest : public PlaybackTest {
protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio::SelectOutput(audio::OutputKind::Default);
    }
    void TearDown() override {
        PlaybackTest::TearDown();
        unsetenv("SDL_AUDIODRIVER");
    }
};

} // namespace playbacktest
