// The demo library as a student meets it: every beat map marks the strokes of its recording,
// the unsteady copy is straightened by its snap file, and the variation plays teentaal's own
// slices in its new order and grid.

#include "tools/demolibrary/DemoLibrary.h"
#include "control/OrvexCtrl.h"
#include "hosts/orvex-host/RenderCommand.h"
#include "hosts/orvex-host/Talas.h"
#include "tests/support/IsolatedDataHome.h"
#include "tests/support/ModuleFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavReader.h"
#include "tools/demolibrary/Bols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

using testsupport::WavData;

constexpr double kFramesPerMs = 44.1;

class DemoLibraryTest : public testsupport::IsolatedDataHome {
protected:
    static void SetUpTestSuite() {
        library_ = new testsupport::TempDir;
        std::ostringstream out, err;
        made_ = demolibrary::WriteDemoLibrary(library_->Path().string(), out, err);
    }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }
    void SetUp() override {
        IsolatedDataHome::SetUp();
        ASSERT_TRUE(made_);
    }
    static std::string File(const std::string& name) { return library_->File(name); }

    // The slice tables a load of `sound` builds (with nLoopCount 16, the default).
    static std::unique_ptr<COrvexCtrl> Tables(const std::string& sound) {
        auto control = std::make_unique<COrvexCtrl>();
        control->strURL = sound;
        control->m_altSoundFilename = sound;
        control->LoadSliceTables();
        return control;
    }

    static testsupport::TempDir* library_;
    static bool made_;
};

testsupport::TempDir* DemoLibraryTest::library_ = nullptr;
bool DemoLibraryTest::made_ = false;

// How sharply the sound brightens at `frame`: the largest sample-to-sample step just after it
// over the largest a little before. A stroke's attack makes it jump; a ring only fades.
double Attack(const WavData& wav, int64_t frame) {
    auto steepest = [&](double fromMs, double toMs) {
        int step = 1;
        for (auto n = int64_t(fromMs * kFramesPerMs); n < int64_t(toMs * kFramesPerMs); ++n) {
            const int64_t at = (frame + n + wav.Frames()) % wav.Frames();
            const int64_t before = (at + wav.Frames() - 1) % wav.Frames();
            for (int c = 0; c < 2; ++c)
                step = std::max(step, std::abs(wav.samples[size_t(at * 2 + c)] -
                                               wav.samples[size_t(before * 2 + c)]));
        }
        return double(step);
    };
    return steepest(0.0, 3.0) / steepest(-8.0, -2.0);
}

constexpr double kAttack = 1.3;

TEST_F(DemoLibraryTest, EveryBeatMapMarksAStrokeOfItsRecording) {
    std::vector<std::pair<std::string, const host::Tala*>> sounds;
    for (const host::Tala& tala : host::Talas())
        sounds.emplace_back(tala.name, &tala);
    sounds.emplace_back("teentaal-uneven", host::FindTala("teentaal"));
    sounds.emplace_back("teentaal-vilambit", host::FindTala("teentaal"));
    for (const auto& [stem, tala] : sounds) {
        SCOPED_TRACE(stem);
        const auto wav = testsupport::ReadWav(File(stem + ".wav"));
        ASSERT_TRUE(wav.has_value());
        EXPECT_EQ(wav->rate, 44100);
        EXPECT_EQ(wav->channels, 2);
        auto tables = Tables(File(stem + ".wav"));
        ASSERT_EQ(tables->nSourceSlices, tala->beats) << "one slice a beat";
        for (int k = 0; k < tala->beats; ++k) {
            if (tala->bols[size_t(k)] == "-")
                continue; // a rest: the matra is counted, nothing is struck
            // A matra opened by the bayan's flat hand alone (the ka of kata) dulls the sound
            // rather than brightening it: it is there, but not what this measure sees.
            const auto syllables = demolibrary::SyllablesOfBol(tala->bols[size_t(k)]);
            if (syllables && !syllables->front().empty() &&
                std::all_of(syllables->front().begin(), syllables->front().end(),
                            [](demolibrary::Stroke s) { return s == demolibrary::Stroke::Ke; }))
                continue;
            const auto frame =
                int64_t(std::llround(double(tables->SliceStarts[k]) * double(wav->Frames())));
            EXPECT_GT(Attack(*wav, frame), kAttack) << "beat " << k + 1;
        }
    }
}

// The unsteady copy's strokes are where its beat map says, not on the even grid; its snap file
// puts every play step back on its beat, while each slice still starts at its stroke.
TEST_F(DemoLibraryTest, TheUnevenCopyIsStraightenedByItsSnapFile) {
    const auto wav = testsupport::ReadWav(File("teentaal-uneven.wav"));
    ASSERT_TRUE(wav.has_value());
    auto tables = Tables(File("teentaal-uneven.wav"));
    ASSERT_EQ(tables->nGridSteps, 16);
    const int64_t beat = wav->Frames() / 16;
    int offBeat = 0;
    for (int k = 0; k <= 16; ++k) {
        SCOPED_TRACE("beat " + std::to_string(k + 1));
        EXPECT_NEAR(tables->SliceGrid[k], float(k) / 16.0f, 1e-6f);
        if (k == 0 || k == 16)
            continue;
        const double late = double(tables->SliceStarts[k]) * 16.0 - k; // in beats
        EXPECT_LT(std::abs(late), 0.04) << "slightly uneven";
        // Strokes a sixty-fourth of a beat or more away from the grid leave no attack on it.
        if (std::abs(late) >= 1.0 / 64) {
            ++offBeat;
            EXPECT_LT(Attack(*wav, k * beat), kAttack);
        }
    }
    EXPECT_GE(offBeat, 10);
}

// The variation plays teentaal's slices: the second vibhag as dha dha dhin dhin, then the last
// vibhag twice over at double speed, on a grid of twelve beats and eight half beats.
TEST_F(DemoLibraryTest, TheVariationReordersTeentaalsSlices) {
    const std::vector<std::pair<std::string_view, double>> heard = {
        {"dha", 1},   {"dhin", 1}, {"dhin", 1},   {"dha", 1},    {"dha", 1},
        {"dha", 1},   {"dhin", 1}, {"dhin", 1},   {"dha", 1},    {"tin", 1},
        {"tin", 1},   {"ta", 1},   {"ta", 0.5},   {"dhin", 0.5}, {"dhin", 0.5},
        {"dha", 0.5}, {"ta", 0.5}, {"dhin", 0.5}, {"dhin", 0.5}, {"dha", 0.5}};
    const host::Tala& teentaal = *host::FindTala("teentaal");
    const auto source = testsupport::ReadWav(File("teentaal-variation.wav"));
    ASSERT_TRUE(source.has_value());
    const int64_t beat = source->Frames() / 16;

    const std::string out = File("variation-out.wav");
    std::ostringstream printed, err;
    ASSERT_EQ(host::RunRender({File("teentaal-variation.wav"), "--seconds", "12", "--speed", "1",
                               "--exact", "--out", out},
                              printed, err, false, testsupport::kModuleFile),
              0)
        << err.str();
    const auto played = testsupport::ReadWav(out);
    ASSERT_TRUE(played.has_value());

    auto tables = Tables(File("teentaal-variation.wav"));
    double at = 0.0;   // in beats
    int64_t start = 0; // the step's first frame, found within a frame of where the last one ends
    for (size_t q = 0; q < heard.size(); ++q) {
        SCOPED_TRACE("step " + std::to_string(q));
        // Which slice of the recording sounds here, told by its first frames; the step starts
        // within a frame of its place on the grid.
        int slice = -1;
        for (int k = 0; k < 16 && slice < 0; ++k) {
            const auto from =
                int64_t(double(tables->SliceStarts[k]) * double(source->Frames() * 4)) / 4;
            for (int64_t shift = -1; shift <= 1 && slice < 0; ++shift) {
                if (start + shift < 0 || start + shift + 256 > played->Frames())
                    continue;
                bool same = true;
                for (int64_t n = 0; n < 256 && same; ++n)
                    same = played->samples[size_t((start + shift + n) * 2)] ==
                           source->samples[size_t((from + n) * 2)];
                if (same) {
                    slice = k;
                    start += shift;
                }
            }
        }
        ASSERT_GE(slice, 0) << "no slice of the recording starts at beat " << at;
        EXPECT_EQ(teentaal.bols[size_t(slice)], heard[q].first);
        at += heard[q].second;
        start += int64_t(std::llround(heard[q].second * double(beat)));
    }
    EXPECT_DOUBLE_EQ(at, 16.0);
}

} // namespace
