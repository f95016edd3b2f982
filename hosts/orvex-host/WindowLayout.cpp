#include "hosts/orvex-host/WindowLayout.h"

#include "platform/gfx/Font.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

constexpr int kMinCycleHeight = 16;
// The status area keeps at least this much of a short window.
constexpr int kMinStatusHeight = 48;
constexpr int kMinFontHeight = 4;
constexpr int kMaxFontHeight = 64;
// Text is measured in this face and scaled: its width grows with its height.
constexpr int kMeasureHeight = 32;
// The face's cell is a little taller than its height.
constexpr double kLineSpacing = 1.2;
// What separates the parts of a status line; a line that is split breaks there.
constexpr const char* kGap = "   ";

int WidestAt(const std::vector<std::string>& lines, const gfx::Font& font) {
    int widest = 1;
    for (const std::string& line : lines)
        widest = std::max(widest, font.MeasureText(line).width);
    return widest;
}

// A status line's parts: what lies between its gaps, each with its width in the measuring face.
struct Part {
    std::string text;
    int width;
};

std::vector<Part> PartsOf(const std::string& line, const std::string& separator,
                          const gfx::Font& measure) {
    std::vector<Part> parts;
    size_t from = 0;
    for (size_t at; (at = line.find(separator, from)) != std::string::npos;
         from = at + separator.size())
        if (at > from)
            parts.push_back({line.substr(from, at - from), 0});
    parts.push_back({line.substr(from), 0});
    for (Part& part : parts)
        part.width = measure.MeasureText(part.text).width;
    return parts;
}

// Each line whole where it fits in `room` (in the measuring face's pixels), else broken at its
// gaps, and a part still too wide broken at its spaces.
std::vector<std::string> Wrapped(const std::vector<std::string>& lines, int room,
                                 const gfx::Font& measure) {
    std::vector<std::string> out;
    const int gapWidth = measure.MeasureText(kGap).width;
    const int spaceWidth = measure.MeasureText(" ").width;
    for (const std::string& line : lines) {
        std::string current;
        int width = 0;
        auto place = [&](const Part& part, const char* separator, int separatorWidth) {
            if (!current.empty() && width + separatorWidth + part.width <= room) {
                current += separator + part.text;
                width += separatorWidth + part.width;
                return;
            }
            if (!current.empty())
                out.push_back(current);
            current = part.text;
            width = part.width;
        };
        for (const Part& part : PartsOf(line, kGap, measure)) {
            if (part.width <= room) {
                place(part, kGap, gapWidth);
                continue;
            }
            bool first = true;
            for (const Part& word : PartsOf(part.text, " ", measure)) {
                place(word, first ? kGap : " ", first ? gapWidth : spaceWidth);
                first = false;
            }
        }
        out.push_back(current);
    }
    return out;
}

int LineHeightOf(int fontHeight) {
    return int(std::ceil(double(fontHeight) * kLineSpacing));
}

} // namespace

WindowLayout LayOutWindow(int width, int height, int cycleWidth, int cycleHeight,
                          int writtenHeight) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    const int proportional =
        int(std::lround(double(width) * double(cycleHeight) / double(std::max(cycleWidth, 1))));
    const int most = std::max(kMinCycleHeight, height - kMinStatusHeight);
    const int cycle = std::min(std::clamp(proportional, kMinCycleHeight, most), height);
    // The written cycle whole or not at all: a row cut off would read as a shorter tala.
    const int written =
        writtenHeight > 0 && height - cycle - kMinStatusHeight >= writtenHeight ? writtenHeight : 0;
    return {{0, 0, width, cycle},
            {0, cycle, width, cycle + written},
            {0, cycle + written, width, height}};
}

FittedText FitStatusText(const std::vector<std::string>& lines, int width, int height) {
    FittedText best;
    if (lines.empty())
        return best;
    const gfx::Font measure(kStatusFace, kMeasureHeight, gfx::kFontWeightBold);
    const int room = std::max(1, width - 2 * kStatusMargin);
    const int tall = std::max(1, height - kStatusMargin);
    // The largest face whose lines, wrapped where they must be, fit both ways; widths taken as
    // growing with the face's height, then checked in the face itself.
    auto layOut = [&](int font) { return Wrapped(lines, room * kMeasureHeight / font, measure); };
    auto fits = [&](int font, const std::vector<std::string>& wrapped) {
        return int(wrapped.size()) * LineHeightOf(font) <= tall &&
               WidestAt(wrapped, measure) * font <= room * kMeasureHeight;
    };
    int font = kMinFontHeight;
    for (int low = kMinFontHeight + 1, high = kMaxFontHeight; low <= high;) {
        const int mid = (low + high) / 2;
        if (fits(mid, layOut(mid))) {
            font = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    std::vector<std::string> wrapped = layOut(font);
    while (font > kMinFontHeight &&
           WidestAt(wrapped, gfx::Font(kStatusFace, font, gfx::kFontWeightBold)) > room)
        wrapped = layOut(--font);
    best.lines = std::move(wrapped);
    best.fontHeight = font;
    best.lineHeight = std::max(LineHeightOf(font), tall / int(best.lines.size()));
    return best;
}

gfx::Size TextAreaSize(const std::vector<std::string>& lines, int fontHeight) {
    const gfx::Font font(kStatusFace, fontHeight, gfx::kFontWeightBold);
    const gfx::Font measure(kStatusFace, kMeasureHeight, gfx::kFontWeightBold);
    // As wide as the fit reckons the text and as the face draws it, and a pixel more.
    const int text =
        std::max(WidestAt(lines, font),
                 (WidestAt(lines, measure) * fontHeight + kMeasureHeight - 1) / kMeasureHeight);
    return {text + 2 * kStatusMargin + 1,
            int(std::max<size_t>(lines.size(), 1)) * LineHeightOf(fontHeight) + kStatusMargin};
}

} // namespace host
