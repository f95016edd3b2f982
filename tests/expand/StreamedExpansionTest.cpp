// The expansion a part at a time against the expansion of the whole sound: for every kind of
// source, the same WAV to the byte and the same words, and a decoding in parts that delivers
// what a decoding stream does, starting over where the file's Info tag turns out wrong.

#include "expand/StreamedExpansion.h"
#include "platform/audio/DecodingInParts.h"
#include "platform/audio/bass.h"
#include "tests/support/HostileNames.h"
#include "tests/support/OfflineAudioTest.h"
#include "tests/support/Signals.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Collects the parts; a new start drops what came before.
class Collector : public audio::SampleReceiver {
public:
    void Start(const BASS_CHANNELINFO& format) override {
        info = format;
        bytes.clear();
        ++starts;
    }
    bool Take(const void* data, size_t n) override {
        EXPECT_LE(n, audio::kPartBytes);
        bytes.append(static_cast<const char*>(data), n);
        return true;
    }
    BASS_CHANNELINFO info{};
    std::string bytes;
    int starts = 0;
};

// What a decoding stream of the whole file delivers.
std::string StreamBytes(const std::string& path) {
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE);
    std::string bytes;
    char chunk[20000];
    while (stream != 0 && BASS_ChannelIsActive(stream)) {
        const DWORD n = BASS_ChannelGetData(stream, chunk, sizeof chunk);
        if (n == DWORD(-1))
            break;
        bytes.append(chunk, n);
    }
    BASS_StreamFree(stream);
    return bytes;
}

struct SourceCase {
    const char* name;
    const char* lame;                 // lame's options; null for a WAV named .mp3
    void (*change)(std::string& mp3); // what is done to the encoded file, if anything
    int starts;                       // how often the decoding in parts starts
};

class StreamedExpansion : public testsupport::OfflineAudioTest {
protected:
    void SetUp() override {
        OfflineAudioTest::SetUp();
        ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
        style.report = [this](const std::string& text) { printed += text; };
        style.sourceFailed = "Can't open the file; chan=%u\n";
        style.destinationExists = "File already exists\n";
        style.cannotSave = "Can't save the file\n";
    }
    void TearDown() override {
        BASS_Free();
        OfflineAudioTest::TearDown();
    }
    std::string Source(const SourceCase& sc) {
        const std::string wav = dir.File("in.wav"), mp3 = dir.File(std::string(sc.name) + ".mp3");
        testsupport::WriteWav(wav, {44100, 2}, testsupport::Sine(44100 * 2, 2, 44100, 440, 12000));
        if (sc.lame == nullptr) {
            fs::rename(wav, mp3);
            return mp3;
        }
        const std::string command =
            std::string("lame --quiet ") + sc.lame + " '" + wav + "' '" + mp3 + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        if (sc.change != nullptr) {
            std::string bytes = ReadFile(mp3);
            sc.change(bytes);
            WriteFile(mp3, bytes);
        }
        return mp3;
    }

    testsupport::TempDir dir;
    expand::ExpansionStyle style;
    std::string printed;
};

TEST_F(StreamedExpansion, WritesWhatTheWholeExpansionWritesForEveryKindOfSource) {
    const SourceCase cases[] = {
        {"tagged", "", nullptr, 1},
        {"mono-vbr", "-m m -V 4", nullptr, 1},
        {"no-tag", "-t", nullptr, 1},
        {"id3v2", "--id3v2-only --tt title --ta artist", nullptr, 1},
        // The tag counts frames that are gone: its pass is not borne out, and the scan's
        // pass starts again from the beginning.
        {"cut-short", "", [](std::string& b) { b.resize(b.size() * 3 / 4); }, 2},
        {"damaged-middle", "-t",
         [](std::string& b) {
             for (size_t i = b.size() / 2; i < b.size() / 2 + 3000; ++i)
                 b[i] = char(i * 7);
         },
         1},
        {"wav-named-mp3", nullptr, nullptr, 0},
    };
    for (const SourceCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        const std::string source = Source(sc);
        const std::string whole = StreamBytes(source);
        ASSERT_FALSE(whole.empty());

        Collector parts;
        const int decoded = audio::DecodeFileInParts(source.c_str(), parts);
        EXPECT_EQ(parts.starts, sc.starts);
        if (sc.starts == 0) {
            EXPECT_EQ(decoded, BASS_ERROR_NOTAVAIL) << "left to a decoding stream";
        } else {
            EXPECT_EQ(decoded, BASS_OK);
            EXPECT_EQ(parts.bytes, whole);
            EXPECT_EQ(parts.info.chans, std::string(sc.name) == "mono-vbr" ? 1u : 2u);
        }

        const std::string byWhole = dir.File(std::string(sc.name) + ".whole.wav");
        const std::string byParts = dir.File(std::string(sc.name) + ".parts.wav");
        EXPECT_EQ(expand::ExpandSound(source, byWhole, style), expand::Outcome::Expanded);
        EXPECT_EQ(expand::ExpandSoundInParts(source, byParts, style), expand::Outcome::Expanded);
        EXPECT_EQ(ReadFile(byParts), ReadFile(byWhole));
        EXPECT_EQ(printed, "");
    }
}

TEST_F(StreamedExpansion, ReportsWhatTheWholeExpansionReportsAndLeavesNothingBehind) {
    const std::string good = Source({"good", "", nullptr, 1});
    const std::string text = dir.File("text.mp3");
    WriteFile(text, std::string(5000, 'x'));
    const std::string present = dir.File("present.wav");
    WriteFile(present, "already here");
    struct ReportCase {
        std::string source, destination;
        expand::Outcome outcome;
    };
    const ReportCase cases[] = {
        {dir.File("missing.mp3"), dir.File("a.wav"), expand::Outcome::SourceFailed},
        {text, dir.File("b.wav"), expand::Outcome::SourceFailed},
        {text, present, expand::Outcome::SourceFailed}, // the source is looked at first
        {good, present, expand::Outcome::DestinationExists},
        {good, dir.File("no/folder.wav"), expand::Outcome::CannotSave},
    };
    for (const ReportCase& rc : cases) {
        SCOPED_TRACE(rc.source + " -> " + rc.destination);
        printed.clear();
        const auto before = testsupport::SnapshotFolder(dir.Path().string());
        EXPECT_EQ(expand::ExpandSound(rc.source, rc.destination, style), rc.outcome);
        const std::string wholeSaid = printed;
        printed.clear();
        EXPECT_EQ(expand::ExpandSoundInParts(rc.source, rc.destination, style), rc.outcome);
        EXPECT_EQ(printed, wholeSaid);
        EXPECT_FALSE(wholeSaid.empty());
        EXPECT_EQ(testsupport::SnapshotFolder(dir.Path().string()), before);
    }
}

} // namespace
