// Decoding ahead on a thread of its own hands the taker exactly what decoding in parts on the
// taker's own thread does: the same calls in the same order, the same result, and a refusal
// that ends it.

#include "hosts/orvex-host/DecodingAhead.h"
#include "tests/support/TempDir.h"
#include "tests/support/ThekaRecording.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <thread>

namespace {

// Every call, as text for a Start and as bytes for a Take, with the thread it came on; refuses
// the part after `takeAtMost` of them.
class Recorder : public audio::SampleReceiver {
public:
    explicit Recorder(size_t takeAtMost = SIZE_MAX) : takeAtMost_(takeAtMost) {}
    void Start(const BASS_CHANNELINFO& info) override {
        calls.push_back("start " + std::to_string(info.freq) + " Hz " + std::to_string(info.chans) +
                        " channels");
        onCaller = onCaller && std::this_thread::get_id() == caller_;
    }
    bool Take(const void* data, size_t bytes) override {
        onCaller = onCaller && std::this_thread::get_id() == caller_;
        ++takes;
        if (takes > takeAtMost_)
            return false;
        EXPECT_LE(bytes, audio::kPartBytes);
        calls.emplace_back(static_cast<const char*>(data), bytes);
        return true;
    }

    std::vector<std::string> calls;
    size_t takes = 0;
    bool onCaller = true;

private:
    size_t takeAtMost_;
    std::thread::id caller_ = std::this_thread::get_id();
};

class DecodingAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        const testsupport::ThekaRecording r = testsupport::MakeTheka(testsupport::PlayedTeentaal());
        testsupport::WriteWav(wav, {r.rate, 2}, testsupport::ToPcm16(r.samples, 2));
        const std::string encode = "lame --quiet '" + wav + "' '" + mp3 + "'";
        ASSERT_EQ(std::system(encode.c_str()), 0) << encode;
    }

    testsupport::TempDir dir;
    const std::string wav = dir.File("theka.wav");
    const std::string mp3 = dir.File("theka.mp3");
};

TEST_F(DecodingAheadTest, TheCallsAndResultAreThoseOfDecodingInParts) {
    const std::string frames = testsupport::ReadFile(mp3);
    testsupport::WriteFile(dir.File("cut.mp3"), frames.substr(0, frames.size() / 3));
    testsupport::WriteFile(dir.File("noise.mp3"), "\xFF\xFB\x90\x64" + std::string(4000, 'U'));
    const struct {
        const char* name;
        std::string path;
    } kCases[] = {
        {"an MP3", mp3},
        {"an MP3 cut short", dir.File("cut.mp3")},
        {"a WAV, which is not decoded in parts", wav},
        {"a frame header, then noise", dir.File("noise.mp3")},
        {"no file", dir.File("absent.mp3")},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.name);
        Recorder inParts, ahead;
        const int expected = audio::DecodeFileInParts(k.path.c_str(), inParts);
        EXPECT_EQ(host::DecodeFileAhead(k.path, ahead), expected);
        EXPECT_EQ(ahead.calls, inParts.calls);
        EXPECT_TRUE(ahead.onCaller);
    }
}

// The taker refuses at once, or after some parts: the decoding stops there, whatever is still
// waiting between the threads, and nothing more is handed on.
TEST_F(DecodingAheadTest, ARefusedPartEndsTheDecoding) {
    Recorder whole;
    ASSERT_EQ(host::DecodeFileAhead(mp3, whole), BASS_OK);
    ASSERT_GT(whole.takes, 20u);
    for (size_t takeAtMost : {size_t(0), size_t(1), size_t(5), whole.takes - 1}) {
        SCOPED_TRACE(takeAtMost);
        Recorder refusing(takeAtMost);
        EXPECT_EQ(host::DecodeFileAhead(mp3, refusing), audio::kDecodeStopped);
        EXPECT_EQ(refusing.takes, takeAtMost + 1);
        ASSERT_EQ(refusing.calls.size(), takeAtMost + 1);
        for (size_t c = 0; c < refusing.calls.size(); ++c)
            EXPECT_EQ(refusing.calls[c], whole.calls[c]) << c;
    }
}

// A taker that runs out of memory part-way: the failure reaches the caller, as it would from
// decoding on its own thread, once the decoding thread has stopped (not the end of the process).
TEST_F(DecodingAheadTest, ATakerOutOfMemoryFailsTheCallNotTheProcess) {
    class OutOfMemory : public audio::SampleReceiver {
    public:
        void Start(const BASS_CHANNELINFO&) override {}
        bool Take(const void*, size_t) override {
            if (++takes == 3)
                throw std::bad_alloc();
            return true;
        }
        int takes = 0;
    } taker;
    EXPECT_THROW(host::DecodeFileAhead(mp3, taker), std::bad_alloc);
    EXPECT_EQ(taker.takes, 3);
}

} // namespace
