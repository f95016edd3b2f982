// Expanding a sound into a 16-bit PCM WAV: the header, the sizes, the gain step, the files left
// behind by every outcome, and the control's length values.

#include "expand/SoundExpansion.h"
#include "control/OrvexCtrl.h"
#include "platform/audio/OutputDevice.h"
#include "platform/audio/SoundSharing.h"
#include "platform/audio/bass.h"
#include "tests/support/HostileNames.h"
#include "tests/support/OfflineAudioTest.h"
#include "tests/support/RecordingSite.h"
#include "tests/support/Signals.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Builds the value from the last byte down to the first, so the byte at `at` ends up lowest: 44 AC
// 00 00 gives 0x0000AC44 = 44100. The cast to uint8_t keeps a byte above 0x7F from being
// sign-extended into the higher bits. `size` is at most 4, and at + size must lie within the
// string.
uint32_t Le(const std::string& bytes, size_t at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = v << 8 | uint8_t(bytes[at + size_t(i)]);
    return v;
}

// Takes all that follows a 44-byte header as 16-bit samples. The file must hold at least 44 bytes,
// because the subtraction is unsigned and would wrap to a huge count; an odd last byte is dropped
// by the division.
std::vector<int16_t> Samples(const std::string& wav) {
    std::vector<int16_t> s((wav.size() - 44) / 2);
    std::memcpy(s.data(), wav.data() + 44, s.size() * 2);
    return s;
}

// Directory iteration has no fixed order, so the names are sorted before tests compare two
// listings.
std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets its own folder, site and control. The site records the messages the control
// shows, which is how the tests tell a silent outcome from a reported one.
class SoundExpansion : public testsupport::OfflineAudioTest {
protected:
    void SetUp() override {
        OfflineAudioTest::SetUp();
        control = std::make_unique<COrvexCtrl>();
        control->SetSite(&site);
        // A fatal failure here keeps the test body from running without audio.
        ASSERT_EQ(control->initBass(), framework::kVariantTrue);
        control->propSpeed = 1.0f; // as SetURL arranges
    }
    void TearDown() override {
        // The control goes before the base class takes down what its SetUp prepared, and while the
        // site it points to still exists.
        control.reset();
        OfflineAudioTest::TearDown();
    }
    std::string Wav(const std::string& name, uint32_t rate, uint16_t channels,
                    const std::vector<int16_t>& samples) {
        const std::string path = dir.File(name);
        testsupport::WriteWav(path, {rate, channels}, samples);
        return path;
    }
    // Encodes half a second of a 440 Hz sine (rate / 2 frames) with the lame command, which must
    // be on the path. A failed encoding fails the test but does not stop it, so the path is
    // returned even then.
    std::string Mp3(const std::string& name, uint32_t rate, uint16_t channels) {
        const std::string wav = dir.File(name + ".in.wav");
        testsupport::WriteWav(wav, {rate, channels},
                              testsupport::Sine(rate / 2, channels, rate, 440, 12000));
        const std::string mp3 = dir.File(name);
        const std::string mode = channels == 1 ? " -m m" : "";
        EXPECT_EQ(std::system(("lame --quiet" + mode + " '" + wav + "' '" + mp3 + "'").c_str()), 0);
        // With the input gone, the folder holds just the MP3 and what the expansion adds.
        fs::remove(wav);
        return mp3;
    }

    testsupport::TempDir dir;
    testsupport::RecordingSite site;
    std::unique_ptr<COrvexCtrl> control;
};

// The form of the source, and at the same time what the header of the expanded WAV has to say:
// rate and channels must come through unchanged.
struct HeaderCase {
    const char* name;
    bool mp3;
    uint32_t rate;
    uint16_t channels;
};

TEST_F(SoundExpansion, HeaderDescribesTheDecodedStreamAndTheSizesArePatched) {
    const HeaderCase cases[] = {
        {"stereo WAV", false, 44100, 2},
        {"mono WAV", false, 22050, 1},
        {"stereo MP3", true, 44100, 2},
        {"mono MP3", true, 44100, 1},
    };
    int n = 0;
    for (const HeaderCase& hc : cases) {
        SCOPED_TRACE(hc.name);
        // All cases share one folder, so the counter keeps their files apart. A WAV source is
        // named s0.src.wav so that it does not stand at its own destination, s0.wav.
        const std::string name = "s" + std::to_string(n++);
        const std::string source = hc.mp3 ? Mp3(name + ".mp3", hc.rate, hc.channels)
                                          : Wav(name + ".src.wav", hc.rate, hc.channels,
                                                testsupport::TimeCode(3000, hc.channels));
        const std::string destination = dir.File(name + ".wav");
        control->SampleLength = 300.0; // one second
        EXPECT_EQ(control->ExpandSoundFile(source, destination), 1);
        EXPECT_TRUE(site.messages.empty());

        const std::string wav = testsupport::ReadFile(destination);
        ASSERT_GT(wav.size(), 44u);
        // Bytes per frame: two per sample times the channels. Stereo gives 4, so at 44100 Hz a
        // second is 176400 bytes, which nLoopBytes must equal below.
        const uint32_t block = 2u * hc.channels;
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        // The two sizes leave out different parts of the file. For the first case 3000 stereo
        // frames make 12000 bytes of data and a file of 12044: this field holds 12036, the one at
        // offset 40 holds 12000.
        EXPECT_EQ(Le(wav, 4, 4), wav.size() - 8);
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(Le(wav, 16, 4), 16u);
        EXPECT_EQ(Le(wav, 20, 2), 1u);
        EXPECT_EQ(Le(wav, 22, 2), hc.channels);
        EXPECT_EQ(Le(wav, 24, 4), hc.rate);
        EXPECT_EQ(Le(wav, 28, 4), hc.rate * block);
        EXPECT_EQ(Le(wav, 32, 2), block);
        EXPECT_EQ(Le(wav, 34, 2), 16u);
        EXPECT_EQ(wav.substr(36, 4), "data");
        EXPECT_EQ(Le(wav, 40, 4), wav.size() - 44);
        EXPECT_EQ(control->nLoopBytes, int64_t(hc.rate * block)) << "one second of the stream";
        // The length is worked out from the data written, not from the frames encoded, since an
        // MP3 can decode to a different length than went in. For the first case 12000 / 176400 is
        // about 0.068 s, or about 20.4 in the control's units of 300 a second.
        const double seconds = double(wav.size() - 44) / double(hc.rate * block);
        EXPECT_NEAR(control->SampleLengthCalc, seconds * 300.0, 1e-3);
        for (const std::string& file : Listing(dir.Path()))
            EXPECT_EQ(file.find(".partial"), std::string::npos) << file;
    }
}

TEST_F(SoundExpansion, AtGainOneOnlyTheLowestSampleChanges) {
    std::vector<int16_t> samples = testsupport::TimeCode(5000, 2);
    // The places are chosen for their position: both channels of the first frame, one in the
    // middle, and the very last of the 10000 samples, so a step that misses either end or one
    // channel is caught.
    for (size_t at : {size_t(0), size_t(1), size_t(4321), size_t(9999)})
        samples[at] = -32768;
    // The highest value and the lowest one that must survive: a gain step that clamps too early
    // would change one of them.
    samples[77] = 32767;
    samples[78] = -32767;
    const std::string source = Wav("edge.src.wav", 44100, 2, samples);
    const std::string destination = dir.File("edge.wav");
    EXPECT_EQ(control->ExpandSoundFile(source, destination), 1);
    std::vector<int16_t> want = samples;
    for (int16_t& s : want)
        if (s == -32768)
            s = -32767;
    EXPECT_EQ(Samples(testsupport::ReadFile(destination)), want);
}

struct GainCase {
    int16_t sample;
    float gain;
    int16_t expected;
};

TEST_F(SoundExpansion, GainStepScalesTruncatesAndClamps) {
    // The lower clamp is -32767, not -32768, which is why the lowest sample changes even at gain
    // 1. 20000 x 2 = 40000 is cut to 32767. Fractions go toward zero: 3 x 0.5 = 1.5 gives 1 and
    // -1.5 gives -1, where rounding down would give -2.
    const GainCase cases[] = {
        {-32768, 1.0f, -32767}, {32767, 1.0f, 32767}, {20000, 2.0f, 32767}, {-20000, 2.0f, -32767},
        {3, 0.5f, 1},           {-3, 0.5f, -1},       {1000, 0.0f, 0},      {-1, 1.0f, -1},
    };
    for (const GainCase& gc : cases) {
        uint8_t bytes[3] = {};
        // Copied bytewise in and out because the array is not guaranteed to be aligned for an
        // int16_t.
        std::memcpy(bytes, &gc.sample, 2);
        bytes[2] = 0xAB; // an odd byte after the last whole sample
        expand::ApplyGain(bytes, 3, gc.gain);
        int16_t out;
        std::memcpy(&out, bytes, 2);
        EXPECT_EQ(out, gc.expected) << gc.sample << " x " << gc.gain;
        EXPECT_EQ(bytes[2], 0xAB);
    }
}

TEST(GainStep, AtGainOneTheIntegerStepGivesTheFloatStepsBytesForEverySample) {
    // Every 16-bit value once, from -32768 at index 0 to 32767 at index 65535, so the two steps
    // are compared over their whole input range.
    std::vector<int16_t> all(65536);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int16_t(int32_t(i) - 32768);
    std::vector<uint8_t> floatStep(all.size() * 2 + 1, 0xAB), integerStep;
    std::memcpy(floatStep.data(), all.data(), all.size() * 2);
    // Copied before either step runs, so both start from the same 131073 bytes.
    integerStep = floatStep;
    expand::ApplyGain(floatStep.data(), DWORD(floatStep.size()), 1.0f);
    expand::LiftLowestSample(integerStep.data(), DWORD(integerStep.size()));
    EXPECT_EQ(integerStep, floatStep);
    EXPECT_EQ(integerStep.back(), 0xAB) << "an odd byte after the last whole sample stays";
}

// What an expansion does when something already stands at its destination. Whatever it is,
// it stays as it was and nothing else appears; what may be read counts as an existing WAV
// (result 0, silent), what may not be read as a WAV that cannot be saved.
TEST_F(SoundExpansion, NothingThatStandsAtTheDestinationIsReplaced) {
    const std::string source = Wav("src.wav", 44100, 2, testsupport::TimeCode(20000, 2));
    int n = 0;
    for (const testsupport::HostileCase& hc : testsupport::HostileCases()) {
        SCOPED_TRACE(hc.name);
        const std::string destination = dir.File("hostile" + std::to_string(n++) + ".wav");
        testsupport::MakeHostile(hc.kind, destination);
        // Taken once the obstacle is in place. It also covers the source and the earlier cases'
        // files, so a stray temporary or a change to any of them fails the comparison.
        const auto before = testsupport::SnapshotFolder(dir.Path());
        // The site serves all cases, and an earlier one may have left its message there.
        site.messages.clear();

        alarm(60); // a FIFO that is waited on ends the test instead of hanging it
        const LONG result = control->ExpandSoundFile(source, destination);
        alarm(0);

        EXPECT_EQ(testsupport::SnapshotFolder(dir.Path()), before);
        if (testsupport::ReadableByThisUser(hc.kind)) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(site.messages.empty());
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(site.messages, std::vector<std::string>{"Can't save the file"});
        }
    }
}

TEST_F(SoundExpansion, TheWavGetsTheModeAFreshlyCreatedFileGets) {
    const std::string source = Wav("mode.src.wav", 44100, 1, testsupport::TimeCode(1000, 1));
    const std::string destination = dir.File("mode.wav");
    // A plain creation asks for 0666, and a mask of 027 takes away group write and everything for
    // others, leaving 0640. A temporary created with a private mode and then published would fail
    // here. The mask belongs to the whole process, so it is put back right after the call.
    const mode_t old = umask(027);
    EXPECT_EQ(control->ExpandSoundFile(source, destination), 1);
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat(destination.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(SoundExpansion, ASourceThatIsNoRegularFileIsRefusedWithoutWaiting) {
    const std::string fifo = dir.File("fifo.mp3");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(mkdir(dir.File("folder.mp3").c_str(), 0755), 0);
    const auto before = testsupport::SnapshotFolder(dir.Path());
    for (const char* name : {"fifo", "folder"}) {
        SCOPED_TRACE(name);
        // Opening a FIFO for reading normally blocks until a writer comes, and none ever does
        // here; the alarm then ends the process.
        alarm(60);
        // A source that cannot be used gives 1 with no message, unlike a destination that cannot
        // be saved, which gives 1 with one.
        EXPECT_EQ(control->ExpandSoundFile(dir.File(name + std::string(".mp3")),
                                           dir.File(name + std::string(".wav"))),
                  1);
        alarm(0);
        EXPECT_TRUE(site.messages.empty());
    }
    EXPECT_EQ(testsupport::SnapshotFolder(dir.Path()), before);
}

TEST_F(SoundExpansion, AnExistingDestinationIsLeftAsItIsButTheLengthsAreUpdated) {
    const std::string source = Wav("there.src.wav", 44100, 2, testsupport::TimeCode(44100, 2));
    const std::string destination = dir.File("there.wav");
    // An empty file is enough to count as existing; its content need not be a WAV.
    testsupport::WriteFile(destination, "");
    // Half a second at 300 a second: 44100 frames x 4 bytes / 2 = 88200 loop bytes. The source
    // lasts one second, so the calculated length is 300, and starting it at 0 proves this call set
    // it.
    control->SampleLength = 150.0;
    control->SampleLengthCalc = 0.0;
    EXPECT_EQ(control->ExpandSoundFile(source, destination), 0);
    EXPECT_EQ(testsupport::ReadFile(destination), "");
    EXPECT_EQ(control->nLoopBytes, 44100 * 2);
    EXPECT_NEAR(control->SampleLengthCalc, 300.0, 1e-3);
    EXPECT_TRUE(site.messages.empty());
}

TEST_F(SoundExpansion, AMissingSourceCreatesNothing) {
    const auto before = Listing(dir.Path());
    EXPECT_EQ(control->ExpandSoundFile(dir.File("none.mp3"), dir.File("none.wav")), 1);
    EXPECT_EQ(Listing(dir.Path()), before);
    EXPECT_TRUE(site.messages.empty());
}

TEST_F(SoundExpansion, ADestinationThatCannotBeCreatedIsReportedOnce) {
    const std::string source = Wav("src.wav", 44100, 2, testsupport::TimeCode(1000, 2));
    const auto before = Listing(dir.Path());
    EXPECT_EQ(control->ExpandSoundFile(source, dir.File("no/such/folder.wav")), 1);
    EXPECT_EQ(site.messages, std::vector<std::string>{"Can't save the file"});
    EXPECT_EQ(Listing(dir.Path()), before);
}

// Runs an expansion in a child whose files may not grow past 64 KB; returns its wait status.
// With `survive` the child ignores the signal and sees its writes fail; otherwise it is killed
// in the middle of writing, as by a crash.
int ExpandWithFileLimit(COrvexCtrl& control, testsupport::RecordingSite& site,
                        const std::string& source, const std::string& destination, bool survive) {
    // The child works on copies of the control and the site, and the limit holds for it alone, so
    // the parent's can be used again afterwards. The outcome comes back through the exit status.
    const pid_t child = fork();
    if (child == 0) {
        if (survive)
            std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const LONG result = control.ExpandSoundFile(source, destination);
        const bool reported = site.messages == std::vector<std::string>{"Can't save the file"};
        // Leaves without the exit handlers and buffered output the child inherited from the test
        // process. When the signal kills the child, this line is never reached.
        _exit(result == 1 && reported ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST_F(SoundExpansion, AnInterruptedExpansionLeavesNoWavBehind) {
    const std::vector<int16_t> samples = testsupport::TimeCode(100000, 2); // 400 KB of data
    const std::string source = Wav("big.src.wav", 44100, 2, samples);
    const std::string destination = dir.File("big.wav");

    // The 400 KB of data are well past the limit, so the failure comes after part of the file has
    // been written, and the expansion has to clean up itself.
    const int failed = ExpandWithFileLimit(*control, site, source, destination, true);
    ASSERT_TRUE(WIFEXITED(failed));
    EXPECT_EQ(WEXITSTATUS(failed), 0) << "result 1 and the message once";
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"big.src.wav"})
        << "no partial file either";

    // A killed process runs no cleanup, so an empty result here depends on the temporary having no
    // name in the folder.
    const int crashed = ExpandWithFileLimit(*control, site, source, destination, false);
    ASSERT_TRUE(WIFSIGNALED(crashed));
    // Makes sure the size limit ended the child and not some other crash.
    EXPECT_EQ(WTERMSIG(crashed), SIGXFSZ);
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"big.src.wav"})
        << "neither a WAV nor a temporary file";

    // Nothing stands in the way of the next expansion.
    EXPECT_EQ(control->ExpandSoundFile(source, destination), 1);
    // Comparing with the untouched input works because these samples hold no -32768, which the
    // control's gain step would raise to -32767.
    EXPECT_EQ(Samples(testsupport::ReadFile(destination)), samples);
}

// The console tool's style of the shared routine: printed messages, no gain.
TEST_F(SoundExpansion, ToolStyleReportsEachOutcomeInItsOwnWords) {
    std::vector<std::string> printed;
    expand::ExpansionStyle style;
    style.report = [&](const std::string& text) { printed.push_back(text); };
    // The %u is filled with the stream handle, which is 0 when the source could not be opened;
    // hence "chan=0" in the expected text.
    style.sourceFailed = "Can't open the file; chan=%u\n";
    style.destinationExists = "File already exists\n";
    style.cannotSave = "Can't save the file\n";

    std::vector<int16_t> samples = testsupport::TimeCode(30000, 2);
    // With no gain set, the lowest sample must reach the file as it is, where the control's
    // expansion would write -32767.
    samples[10] = -32768;
    const std::string source = Wav("tool.src.wav", 44100, 2, samples);
    const std::string destination = dir.File("tool.wav");
    // The order matters: the second call creates the file that the third one finds. Four calls
    // print three messages, because the successful one prints nothing.
    EXPECT_EQ(expand::ExpandToWav(dir.File("gone.mp3"), destination, style), 1);
    EXPECT_EQ(expand::ExpandToWav(source, destination, style), 1);
    EXPECT_EQ(Samples(testsupport::ReadFile(destination)), samples) << "written as decoded";
    EXPECT_EQ(expand::ExpandToWav(source, destination, style), 0);
    EXPECT_EQ(expand::ExpandToWav(source, dir.File("no/folder.wav"), style), 1);
    const std::vector<std::string> want = {"Can't open the file; chan=0\n", "File already exists\n",
                                           "Can't save the file\n"};
    EXPECT_EQ(printed, want);
}

struct HandOverCase {
    const char* name;
    bool handOverToLoad;
    std::optional<float> gain;
    bool takenByTheLoad;
};

// Which expansions let the next load take their samples: the control's at no gain or a gain of
// exactly 1.0, never the tool's (nothing loads after it); whatever is taken or read is what
// the WAV holds.
TEST_F(SoundExpansion, TheNextLoadTakesTheSamplesOnlyWhereTheExpansionHandsThemOver) {
    std::vector<int16_t> samples = testsupport::TimeCode(6000, 2);
    // At gain 1.0 the file holds -32767 at these places, so a load handed the samples from before
    // the gain step would differ from it. The odd stride reaches both channels.
    for (size_t at = 0; at < samples.size(); at += 101)
        samples[at] = -32768;
    // 24-bit, so the source is decoded rather than mapped, as an MP3 is.
    const std::string source = dir.File("handed.src.wav");
    testsupport::WriteWav(source, {44100, 2, testsupport::WavEncoding::Pcm24}, samples);
    const HandOverCase cases[] = {
        {"gain 1.0", true, 1.0f, true},
        {"no gain", true, std::nullopt, true},
        {"gain 0.5", true, 0.5f, false},
        {"the tool's expansion", false, std::nullopt, false},
    };
    int n = 0;
    for (const HandOverCase& hc : cases) {
        SCOPED_TRACE(hc.name);
        const std::string destination = dir.File("handed" + std::to_string(n++) + ".wav");
        expand::ExpansionStyle style;
        style.handOverToLoad = hc.handOverToLoad;
        // A null pointer means no gain step at all, which is not the same as 1.0: it leaves -32768
        // alone. The pointer refers into the case table, which outlives the call.
        style.gain = hc.gain ? &*hc.gain : nullptr;
        ASSERT_EQ(expand::ExpandSound(source, destination, style), expand::Outcome::Expanded);

        // The count keeps running across loads, so the difference around this one load is what
        // tells whether it took the samples.
        const uint64_t shared = audio::GetSoundStatistics().sharedLoads;
        const HSTREAM loaded =
            BASS_StreamCreateFile(FALSE, destination.c_str(), 0, 0, BASS_STREAM_DECODE);
        ASSERT_NE(loaded, 0u);
        EXPECT_EQ(audio::GetSoundStatistics().sharedLoads - shared, hc.takenByTheLoad ? 1u : 0u);
        // Room for one stereo frame more than was written, so a load that yields too much is seen
        // as a longer result.
        std::vector<int16_t> got(samples.size() + 2);
        const DWORD bytes = BASS_ChannelGetData(loaded, got.data(), DWORD(got.size() * 2));
        // BASS reports an error as DWORD(-1); that becomes an empty result, which cannot match the
        // file.
        got.resize(bytes == DWORD(-1) ? 0 : bytes / 2);
        // Compared with the file rather than the input, since the gain may have changed the
        // samples.
        EXPECT_EQ(got, Samples(testsupport::ReadFile(destination)));
        BASS_StreamFree(loaded);
    }
}

} // namespace
