#pragma once

// What the display tests share: a control in a 400 x 40 window by default, painted into a
// window bitmap as a host paints it, and helpers that read the picture back.

#include "control/OrvexCtrl.h"
#include "platform/audio/OutputDevice.h"
#include "platform/gfx/Surface.h"
#include "tests/support/IsolatedDataHome.h"
#include "tests/support/RecordingSite.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace displaytest {

constexpr gfx::Color kWhite = gfx::Rgb(255, 255, 255);
constexpr gfx::Color kBlack = gfx::Rgb(0, 0, 0);
constexpr gfx::Color kRed = gfx::Rgb(255, 0, 0);
constexpr gfx::Color kGreen = gfx::Rgb(0, 160, 0);
// Never drawn by the control: shows which pixels a paint left alone.
constexpr gfx::Color kGuard = gfx::Rgb(1, 2, 3);

inline void FillBitmap(gfx::Bitmap& bitmap, gfx::Color colour) {
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            bitmap.Row(y)[x] = colour;
}

// The columns of row `y` that hold `colour`, left to right.
inline std::vector<int> ColumnsOf(const gfx::Bitmap& bitmap, int y, gfx::Color colour) {
    std::vector<int> columns;
    for (int x = 0; x < bitmap.Width(); ++x)
        if (bitmap.Pixel(x, y) == colour)
            columns.push_back(x);
    return columns;
}

// Where two bitmaps first differ inside [x0, x1) x [y0, y1), or "" when they agree there.
inline std::string FirstDifference(const gfx::Bitmap& actual, const gfx::Bitmap& expected, int x0,
                                   int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (actual.Pixel(x, y) != expected.Pixel(x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): 0x%06X, expected 0x%06X", x, y,
                              actual.Pixel(x, y), expected.Pixel(x, y));
                return text;
            }
    return {};
}

// Runs of `colour` in row `y` as (first column, last column).
inline std::vector<std::pair<int, int>> RunsOf(const gfx::Bitmap& bitmap, int y,
                                               gfx::Color colour) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < bitmap.Width(); ++x) {
        if (bitmap.Pixel(x, y) != colour)
            continue;
        if (!runs.empty() && runs.back().second == x - 1)
            runs.back().second = x;
        else
            runs.push_back({x, x});
    }
    return runs;
}

// A white strip with only `digits` drawn as the beat number is: "Arial" of cell height
// `fontHeight`, its cell's top-left at (x, -3), black on white.
inline gfx::Bitmap NumberOnly(int width, int height, int fontHeight, int x,
                              const std::string& digits) {
    gfx::Bitmap expected(width, height);
    FillBitmap(expected, kWhite);
    gfx::Surface surface(expected);
    const gfx::Font font("Arial", fontHeight);
    surface.SelectFont(&font);
    surface.SetBkColor(kWhite);
    surface.TextOut(x, -3, digits);
    surface.SelectFont(nullptr);
    return expected;
}

// A control in a window of the given size on a recording site. The window's pixels start as
// kGuard, so a test sees exactly what a paint covered.
class DisplayTest : public testsupport::IsolatedDataHome {
protected:
    void TearDown() override {
        control_.reset();
        if (audioStarted_) {
            BASS_Free();
            audio::SelectOutput(audio::OutputKind::Default);
        }
        IsolatedDataHome::TearDown();
    }

    COrvexCtrl& Control(int width = 400, int height = 40) {
        site_ = std::make_unique<testsupport::RecordingSite>(width, height);
        control_ = std::make_unique<COrvexCtrl>();
        control_->SetSite(site_.get());
        control_->InitNew();
        control_->WindowCreated();
        window_ = std::make_unique<gfx::Bitmap>(width, height);
        FillBitmap(*window_, kGuard);
        return *control_;
    }
    testsupport::RecordingSite& Site() { return *site_; }

    // One paint of the whole window, as the host makes it.
    const gfx::Bitmap& Paint() {
        gfx::Surface target(*window_);
        control_->Paint(target, site_->GetClientRect());
        return *window_;
    }
    gfx::Bitmap& Window() { return *window_; }

    // A playing stream of `frames` mono 16-bit frames (2 bytes a frame) on the offline device.
    // The offline device moves no position by itself, so the position is what the test sets.
    HSTREAM PlayingSound(int frames = 500000) {
        if (!audioStarted_) {
            audio::SelectOutput(audio::OutputKind::Offline);
            EXPECT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
            audioStarted_ = true;
        }
        const std::string path = sounds_.File("silence" + std::to_string(files_++) + ".wav");
        testsupport::WriteWav(path, {44100, 1}, std::vector<int16_t>(size_t(frames), 0));
        const HSTREAM stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
        EXPECT_NE(stream, 0u) << BASS_ErrorGetCode();
        EXPECT_TRUE(BASS_ChannelPlay(stream, FALSE));
        EXPECT_EQ(BASS_ChannelIsActive(stream), DWORD(BASS_ACTIVE_PLAYING));
        return stream;
    }
    // Gives the control a playing channel and switches the animated display on, which starts
    // the repaint timer because the channel plays.
    void Animate(COrvexCtrl& c, HSTREAM stream) {
        c.m_channel = stream;
        ASSERT_TRUE(c.PutProperty("bTalaTimer", framework::Variant::Bool(true)).Ok());
        ASSERT_NE(c.nRepaintTimer, 0u);
    }
    void SetPosition(QWORD bytes) {
        ASSERT_TRUE(BASS_ChannelSetPosition(control_->m_channel, bytes)) << BASS_ErrorGetCode();
    }

    std::unique_ptr<testsupport::RecordingSite> site_;
    std::unique_ptr<COrvexCtrl> control_;
    std::unique_ptr<gfx::Bitmap> window_;

private:
    testsupport::TempDir sounds_;
    bool audioStarted_ = false;
    int files_ = 0;
};

} // namespace displaytest
