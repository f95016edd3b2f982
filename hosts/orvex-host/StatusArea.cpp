/*
 * Turns the state of practice into lines of text and paints them. StatusLines builds four lines
 * (sound, tempo, beat, key) and a fifth when the sound has no beat map; it touches no surface.
 * DrawStatus takes such lines, has them fitted to the area and draws them from the top down,
 * leaving the surface's font and colours as it found them.
 */
#include "hosts/orvex-host/StatusArea.h"

#include "hosts/orvex-host/TempoRamp.h"
#include "hosts/orvex-host/WindowLayout.h"
#include "platform/gfx/Brush.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

constexpr gfx::Color kStatusBackground = gfx::Rgb(24, 28, 36);
constexpr gfx::Color kStatusText = gfx::Rgb(240, 236, 220);

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

std::string CentsText(int cents) {
    return cents > 0 ? "+" + std::to_string(cents) : std::to_string(cents);
}

std::vector<std::string> StatusLines(const PracticeStatus& s) {
    std::vector<std::string> lines;
    // The tala is shown only when its length is the cycle's: a tala of 16 beats over a cycle of 8
    // is left out.
    const bool talaCycle = s.tala != nullptr && s.tala->beats == s.beats;
    lines.push_back(s.sound + (talaCycle ? "   " + std::string(s.tala->name) + " " +
                                               std::to_string(s.tala->beats) + " (" +
                                               VibhagText(*s.tala) + ")"
                                         : ""));
    const std::string cycle =
        "   " + std::to_string(s.beats) + " beats x " + std::to_string(s.loops);
    if (s.beatMap) {
        const double tempo = TempoOfSpeed(s.speed);
        // The tempo is a percentage of the recorded one: 120 bpm at 50 % shows as 60.0 bpm.
        lines.push_back("tempo " + Fixed(tempo, 0) + " %   " +
                        Fixed(s.recordedBpm * tempo / 100.0, 1) + " bpm" +
                        (s.capTempo ? "   capped at " + Fixed(*s.capTempo, 0) + " %" : "") + cycle);
    } else {
        lines.push_back("tempo 100 % (its own: no beat map)" + cycle);
    }
    std::string beat = s.playing ? "playing" : "stopped (Space plays)";
    // Before the first beat is heard matra is 0, and the line says only whether the sound plays.
    if (s.matra > 0) {
        beat += "   matra " + std::to_string(s.matra);
        // HeardBol gives an empty string without a tala, with a tala of another length or with a
        // matra outside the cycle, so a bol here means that s.tala can be dereferenced. The mark
        // comes from the matra's place in the cycle, while the bol follows the slice heard; the
        // two can differ when slices play in another order.
        if (const std::string bol = HeardBol(s); !bol.empty()) {
            const MatraPlace place = PlaceOfMatra(*s.tala, s.matra);
            beat +=
                " " + bol + " [" + std::string(s.tala->vibhags[size_t(place.vibhag)].mark) + "]";
        }
        // The count starts at 0 and is shown from 1.
        beat += "   cycle " + std::to_string(s.cycle + 1);
    }
    lines.push_back(beat);
    std::string key = "key " + CentsText(s.keyCents) + " cents";
    if (s.volume >= 0)
        key += "   volume " + std::to_string(s.volume);
    if (s.rampTempo)
        key += "   ramp " + Fixed(*s.rampTempo, 0) + " %";
    for (const std::string& aid : s.aids)
        key += "   " + aid;
    lines.push_back(key);
    if (!s.beatMap)
        lines.push_back("no beat map: " + BeatmapCommand(s.sound, s.beats) + " drafts one");
    return lines;
}

void DrawStatus(gfx::Surface& dc, const gfx::Rect& area, const std::vector<std::string>& lines) {
    const gfx::Brush background(kStatusBackground);
    // Filled before the check for no lines, so an empty list still clears what was drawn earlier.
    dc.FillRect(area, background);
    if (lines.empty())
        return;
    const FittedText text = FitStatusText(lines, area.right - area.left, area.bottom - area.top);
    const gfx::Font font(kStatusFace, text.fontHeight, gfx::kFontWeightBold);
    const gfx::Font* previousFont = dc.SelectFont(&font);
    const gfx::Color previousText = dc.SetTextColor(kStatusText);
    // Text cells are given the area's own background colour, so they do not stand out from the
    // fill.
    const gfx::Color previousBk = dc.SetBkColor(kStatusBackground);
    int y = area.top + kStatusMargin / 2;
    for (const std::string& line : text.lines) {
        dc.TextOut(area.left + kStatusMargin, y, line);
        y += text.lineHeight;
    }
    dc.SetBkColor(previousBk);
    dc.SetTextColor(previousText);
    // The local font must be deselected before it is destroyed at the end of this function, or the
    // surface would keep a pointer to a dead object.
    dc.SelectFont(previousFont);
}

} // namespace host
