// A drafted beat map in use: the sound loaded with its written xpp and played by the script
// runner faster and slower than recorded starts every play step at its stroke. The sound is
// then swapped for a time-coded one of the same length, so that every output frame says which
// source frame it came from.

#include "hosts/orvex-host/BeatmapCommand.h"
#include "hosts/orvex-host/ScriptRunner.h"
#include "platform/audio/bass.h"
#include "tests/support/IsolatedDataHome.h"
#include "tests/support/JsonFields.h"
#include "tests/support/ModuleFile.h"
#include "tests/support/Signals.h"
#include "tests/support/TempDir.h"
#include "tests/support/ThekaRecording.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using testsupport::MakeTheka;
using testsupport::ThekaPlan;
using testsupport::ThekaRecording;

constexpr int64_t kSilent = -1;

// Every frame of a stereo WAV as the source frame its time code names.
std::vector<int64_t> SourceFrames(const std::string& path) {
    std::vector<int64_t> frames;
    const bool started = BASS_Init(0, 44100, 0, nullptr, nullptr) != 0;
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE);
    EXPECT_NE(stream, 0u) << path;
    std::vector<int16_t> block(2 * 4096);
    for (DWORD got;
         stream != 0 &&
         (got = BASS_ChannelGetData(stream, block.data(), DWORD(block.size() * 2))) != 0 &&
         got != 0xFFFFFFFF;)
        for (size_t i = 0; i + 1 < got / 2; i += 2)
            frames.push_back(block[i] == 0 && block[i + 1] == 0
                                 ? kSilent
                                 : testsupport::TimeCodeFrame(block[i], block[i + 1]));
    BASS_StreamFree(stream);
    if (started)
        BASS_Free();
    return frames;
}

class BeatmapPlaybackTest : public testsupport::IsolatedDataHome {
protected:
    testsupport::TempDir dir;
};

TEST_F(BeatmapPlaybackTest, EveryStepStartsAtItsStrokeFasterAndSlower) {
    ThekaPlan plan;
    plan.bpm = 100;
    plan.matras = 12;
    plan.cycles = 2;
    plan.strokesPerMatra = 2;
    plan.ghosts = true;
    plan.rests = {4};
    plan.spreadMs = 10;
    plan.driftFraction = 0.02;
    const ThekaRecording r = MakeTheka(plan);
    const std::string sound = dir.File("theka.wav");
    testsupport::WriteWav(sound, {r.rate, 2}, testsupport::ToPcm16(r.samples, 2));

    std::ostringstream out, err;
    ASSERT_EQ(host::RunBeatmap({sound, "--beats", "12", "--write"}, out, err), 0) << err.str();
    std::vector<int64_t> beats;
    for (double f : testsupport::JsonNumbers(out.str(), "beatFrames"))
        beats.push_back(int64_t(f));
    ASSERT_EQ(beats.size(), 24u);
    const auto frames = int64_t(r.samples.size());
    testsupport::WriteWav(sound, {r.rate, 2}, testsupport::TimeCode(frames, 2));

    for (double factor : {0.75, 1.25}) {
        const std::string recording = dir.File("heard.wav");
        {
            std::ostringstream runOut, runErr;
            host::ScriptRunner runner(runOut, runErr, testsupport::kModuleFile);
            std::istringstream script(
                "param bInitBASS true\ncreate\nset propSpeed " + std::to_string(factor) +
                "\ncall SetURL \"" + sound + "\" true false\nrecord \"" + recording +
                "\"\ncall Play\nwait " +
                std::to_string(int(factor * 1000.0 * double(frames) / r.rate) + 500) + "\n");
            ASSERT_EQ(runner.Run(script), 0) << runErr.str();
        }
        const std::vector<int64_t> heard = SourceFrames(recording);

        // Where each step starts: the output's first frame, then every jump in the source.
        std::vector<std::pair<size_t, int64_t>> steps{{0, heard.empty() ? kSilent : heard[0]}};
        for (size_t i = 1; i < heard.size() && steps.size() < beats.size(); ++i)
            if (heard[i] != heard[i - 1] + 1)
                steps.push_back({i, heard[i]});
        ASSERT_EQ(steps.size(), beats.size()) << factor;

        for (size_t q = 0; q < steps.size(); ++q) {
            const int64_t from = steps[q].second;
            EXPECT_LE(std::abs(from - beats[q]), 1) << factor << ": step " << q;
            const double at = double(from) / r.rate;
            if (r.attackSeconds[q] >= 0) {
                EXPECT_GE(at - r.attackSeconds[q], -0.010) << factor << ": step " << q;
                EXPECT_LE(at - r.attackSeconds[q], 0.001) << factor << ": step " << q;
            } else {
                EXPECT_NEAR(at, r.beatSeconds[q], 0.015) << factor << ": step " << q;
            }
            // Each step lasts its slice times the speed factor.
            if (q + 1 < steps.size()) {
                EXPECT_NEAR(double(steps[q + 1].first - steps[q].first),
                            factor * double(beats[q + 1] - beats[q]), 2.0)
                    << factor << ": step " << q;
            }
        }
    }
}

} // namespace
