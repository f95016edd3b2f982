/*
 * Gives each audio test a freshly started engine that runs without a sound card and is driven by
 * the test itself. Samples are written to a WAV file in a temporary folder, opened as a stream,
 * and heard when the test pulls frames from the mix. Decoding streams bypass the mix and are read
 * directly until they end.
 */
#pragma once

#include "platform/audio/OutputDevice.h"
#include "platform/audio/bass.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace audiotest {

constexpr uint32_t kRate = 44100;

// The engine with device 1 as an offline device at 44100 Hz and full volume 256, as the control
// sets it; freed after each test.
class OfflineAudio : public ::testing::Test {
protected:
    void SetUp() override {
        // The kind of output is chosen before BASS_Init, which opens it.
        audio::SelectOutput(audio::OutputKind::Offline);
        ASSERT_TRUE(BASS_Init(1, kRate, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
        BASS_SetConfig(BASS_CONFIG_MAXVOL, 256);
    }
    void TearDown() override {
        BASS_Free();
        audio::SelectOutput(audio::OutputKind::Default);
    }

    std::string WriteSound(const std::vector<int16_t>& samples, int channels,
                           uint32_t rate = kRate) {
        // The running number gives each sound its own file, so a later one does not overwrite one
        // that a stream has open.
        const std::string path = dir_.File("sound" + std::to_string(files_++) + ".wav");
        testsupport::WriteWav(path, {rate, uint16_t(channels)}, samples);
        return path;
    }
    HSTREAM Open(const std::vector<int16_t>& samples, int channels, DWORD flags = 0,
                 uint32_t rate = kRate) {
        return BASS_StreamCreateFile(FALSE, WriteSound(samples, channels, rate).c_str(), 0, 0,
                                     flags);
    }
    static std::vector<int16_t> Render(size_t frames) {
        // The mix is stereo, two samples a frame, also for a mono sound.
        std::vector<int16_t> out(2 * frames);
        EXPECT_EQ(audio::RenderOutput(out.data(), frames), frames);
        return out;
    }

    testsupport::TempDir dir_;
    int files_ = 0;
};

// Everything a decoding stream delivers, read in chunks of the given size.
inline std::vector<int16_t> ReadAll(HSTREAM stream, DWORD chunkBytes) {
    std::vector<int16_t> all;
    std::vector<char> buffer(chunkBytes);
    while (BASS_ChannelIsActive(stream)) {
        const DWORD n = BASS_ChannelGetData(stream, buffer.data(), chunkBytes);
        if (n == DWORD(-1))
            break;
        const size_t at = all.size();
        // n counts bytes and a sample has two: 20000 bytes add 10000 samples.
        all.resize(at + n / 2);
        std::memcpy(all.data() + at, buffer.data(), n);
    }
    return all;
}

} // namespace audiotest
