// One sound for every stream of the same file, freed with the last of them; and the hand-over by
// which a WAV just written from a decoding stream is loaded without reading it back.
#include "platform/audio/SoundSharing.h"
#include "platform/audio/OutputDevice.h"
#include "platform/audio/bass.h"
#include "tests/platform/audio/AudioFixture.h"
#include "tests/support/Signals.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace audiotest {
namespace {

using testsupport::TimeCode;
using testsupport::WavEncoding;

class SoundSharing : public OfflineAudio {
protected:
    static audio::SoundStatistics Since(const audio::SoundStatistics& before) {
        audio::SoundStatistics now = audio::GetSoundStatistics();
        now.liveSounds -= before.liveSounds;
        now.liveSampleBytes -= before.liveSampleBytes;
        now.mappedLoads -= before.mappedLoads;
        now.decodedLoads -= before.decodedLoads;
        now.sharedLoads -= before.sharedLoads;
        return now;
    }
};

// Two looping streams of one file, as two controls hold them: one buffer (or one mapping)
// between them, kept while either lives, gone with the second; both play it.
TEST_F(SoundSharing, StreamsOfOneFileShareOneSoundFreedWithTheLast) {
    constexpr int64_t kFrames = 50000;
    const std::vector<int16_t> source = TimeCode(kFrames, 2);
    for (WavEncoding encoding : {WavEncoding::Pcm16, WavEncoding::Pcm24}) {
        SCOPED_TRACE(int(encoding));
        const std::string path = dir_.File("shared" + std::to_string(int(encoding)) + ".wav");
        testsupport::WriteWav(path, {kRate, 2, encoding, false}, source);
        const audio::SoundStatistics before = audio::GetSoundStatistics();
        const HSTREAM a = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_SAMPLE_LOOP);
        const HSTREAM b = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_SAMPLE_LOOP);
        ASSERT_NE(a, 0u);
        ASSERT_NE(b, 0u);
        audio::SoundStatistics held = Since(before);
        EXPECT_EQ(held.liveSounds, 1u);
        EXPECT_EQ(held.liveSampleBytes, uint64_t(kFrames) * 4);
        EXPECT_EQ(held.mappedLoads + held.decodedLoads, 1u);
        EXPECT_EQ(held.sharedLoads, 1u);

        // Half volume each: together the source itself.
        BASS_ChannelSetAttributes(a, -1, 128, -101);
        BASS_ChannelSetAttributes(b, -1, 128, -101);
        BASS_ChannelPlay(a, FALSE);
        BASS_ChannelPlay(b, FALSE);
        const std::vector<int16_t> mixed = Render(1000);
        const std::vector<int16_t> expected = testsupport::AfterEncoding(encoding, source);
        EXPECT_TRUE(std::equal(mixed.begin(), mixed.end(), expected.begin()));

        ASSERT_TRUE(BASS_StreamFree(a));
        EXPECT_EQ(Since(before).liveSounds, 1u) << "the second stream still plays it";
        ASSERT_TRUE(BASS_StreamFree(b));
        EXPECT_EQ(Since(before).liveSounds, 0u);
        EXPECT_EQ(Since(before).liveSampleBytes, 0u);
    }
}

TEST_F(SoundSharing, AFileChangedSinceIsLoadedAfresh) {
    const std::string path = dir_.File("changing.wav");
    testsupport::WriteWav(path, {}, TimeCode(1000, 2));
    const HSTREAM first = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE);
    testsupport::WriteWav(path, {}, TimeCode(1500, 2));
    const audio::SoundStatistics before = audio::GetSoundStatistics();
    const HSTREAM second = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE);
    EXPECT_EQ(Since(before).sharedLoads, 0u);
    EXPECT_EQ(BASS_StreamGetLength(first), 4000u);
    EXPECT_EQ(BASS_StreamGetLength(second), 6000u);
    EXPECT_EQ(ReadAll(second, 20000), TimeCode(1500, 2));
}

// What the expansion does: decode, write the WAV (the lowest sample raised by one), hand the
// samples over, free the decoding stream, load the WAV.
struct HandOverCase {
    const char* name;
    bool minimumRaised;
    bool changedAfter; // the WAV is rewritten before the load
    bool handedOver;   // the load takes the samples handed over
};

TEST_F(SoundSharing, AWavWrittenFromADecodingStreamIsLoadedFromItsSamples) {
    // 24-bit, so that the source is decoded (not mapped), with the lowest sample in it.
    std::vector<int16_t> source = TimeCode(20000, 2);
    for (size_t i = 0; i < source.size(); i += 97)
        source[i] = -32768;
    const HandOverCase cases[] = {
        {"raised", true, false, true},
        {"as decoded", false, false, true},
        {"rewritten before the load", true, true, false},
    };
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string from = dir_.File(std::string("from-") + c.name + ".wav");
        const std::string wav = dir_.File(std::string("to-") + c.name + ".wav");
        testsupport::WriteWav(from, {kRate, 2, WavEncoding::Pcm24, false}, source);
        const HSTREAM decoding =
            BASS_StreamCreateFile(FALSE, from.c_str(), 0, 0, BASS_STREAM_DECODE);
        ASSERT_NE(decoding, 0u);
        EXPECT_FALSE(audio::HandOverDecodedSound(decoding, wav.c_str(), c.minimumRaised))
            << "not at its end, and no file yet";
        std::vector<int16_t> written = ReadAll(decoding, 20000);
        if (c.minimumRaised)
            std::replace(written.begin(), written.end(), int16_t(-32768), int16_t(-32767));
        testsupport::WriteWav(wav, {}, written);
        EXPECT_FALSE(audio::HandOverDecodedSound(decoding, from.c_str(), c.minimumRaised))
            << "that file's header describes other samples";
        ASSERT_TRUE(audio::HandOverDecodedSound(decoding, wav.c_str(), c.minimumRaised));
        BASS_StreamFree(decoding);
        if (c.changedAfter) {
            written.resize(written.size() - 2);
            testsupport::WriteWav(wav, {}, written);
        }

        const audio::SoundStatistics before = audio::GetSoundStatistics();
        const HSTREAM loaded = BASS_StreamCreateFile(FALSE, wav.c_str(), 0, 0, BASS_STREAM_DECODE);
        ASSERT_NE(loaded, 0u);
        const audio::SoundStatistics load = Since(before);
        EXPECT_EQ(load.sharedLoads, c.handedOver ? 1u : 0u);
        EXPECT_EQ(load.mappedLoads + load.decodedLoads, c.handedOver ? 0u : 1u);
        BASS_CHANNELINFO info{};
        BASS_ChannelGetInfo(loaded, &info);
        EXPECT_EQ(info.ctype, DWORD(BASS_CTYPE_STREAM_WAV));
        EXPECT_EQ(info.origres, 16u);
        EXPECT_EQ(ReadAll(loaded, 20000), written) << "what the file holds";
        BASS_StreamFree(loaded);
    }
}

} // namespace
} // namespace audiotest
