/*
 * Paints a small picture as a grid of palette indices and serializes it in memory as a
 * device-independent bitmap. Draw works from back to front, so later shapes cover earlier ones;
 * DrawToolboxBitmap then appends header, palette and packed pixel rows in that order, with Put
 * writing the header's numbers. There is no input and no shared state, so each call gives the same
 * 224 bytes.
 */
#include "resources/tools/ToolboxBitmap.h"

#include <array>

namespace resources {

namespace {

constexpr int kBitsPerPixel = 4;
constexpr int kPaletteEntries = 16;
constexpr uint32_t kInfoHeaderBytes = 40;

// The standard 16 colours, as red, green, blue.
constexpr std::array<std::array<uint8_t, 3>, kPaletteEntries> kPalette = {{
    {0, 0, 0},
    {128, 0, 0},
    {0, 128, 0},
    {128, 128, 0},
    {0, 0, 128},
    {128, 0, 128},
    {0, 128, 128},
    {192, 192, 192},
    {128, 128, 128},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};
// Indices into kPalette, so they must move with the table's order.
constexpr uint8_t kBlack = 0;
constexpr uint8_t kSilver = 7;
constexpr uint8_t kGrey = 8;
constexpr uint8_t kRed = 9;
constexpr uint8_t kWhite = 15;

// Writes the low bytes of value, least significant first: 40 in 4 bytes becomes 40, 0, 0, 0.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

using Picture = std::array<std::array<uint8_t, kToolboxWidth>, kToolboxHeight>;

Picture Draw() {
    Picture p;
    for (auto& row : p)
        row.fill(kSilver);
    // The strip: a black frame around white.
    constexpr int top = 3, bottom = 11, left = 0, right = kToolboxWidth - 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            p[y][x] = (y == top || y == bottom || x == left || x == right) ? kBlack : kWhite;
    // Sixteen beats in four groups: a tall tick at each group's start, short ones between.
    for (int beat = 0; beat < 16; ++beat) {
        // Scales 16 beats to the 14 columns inside the frame: beat 4 lands on 1 + 56 / 16 = 4 and
        // beat 15 on 14, while beats 0 and 1 share column 1.
        const int x = 1 + beat * 14 / 16;
        const bool groupStart = beat % 4 == 0;
        for (int y = groupStart ? top + 1 : top + 5; y < bottom; ++y)
            p[y][x] = groupStart ? kBlack : kGrey;
    }
    // The play marker, standing out of the strip.
    constexpr int marker = 10;
    for (int y = top - 2; y <= bottom + 2; ++y)
        p[y][marker] = kRed;
    return p;
}

} // namespace

std::vector<uint8_t> DrawToolboxBitmap() {
    const Picture picture = Draw();
    // Rows are padded to whole 32-bit words: 16 pixels make 64 bits, (64 + 31) / 32 = 2 words, so
    // 8 bytes.
    const uint32_t rowBytes = ((kToolboxWidth * kBitsPerPixel + 31) / 32) * 4;
    std::vector<uint8_t> out;
    Put(out, kInfoHeaderBytes, 4);
    Put(out, kToolboxWidth, 4);
    Put(out, kToolboxHeight, 4); // positive: rows bottom-up
    Put(out, 1, 2);              // planes
    Put(out, kBitsPerPixel, 2);
    Put(out, 0, 4); // uncompressed
    Put(out, rowBytes * kToolboxHeight, 4);
    Put(out, 0, 4); // no preferred resolution
    Put(out, 0, 4);
    Put(out, kPaletteEntries, 4);
    Put(out, 0, 4); // every colour matters
    for (const auto& [r, g, b] : kPalette) {
        out.push_back(b);
        out.push_back(g);
        out.push_back(r);
        out.push_back(0);
    }
    for (int y = kToolboxHeight - 1; y >= 0; --y) {
        // The left pixel of a pair goes in the high four bits. Reading x + 1 needs an even width.
        for (int x = 0; x < kToolboxWidth; x += 2)
            out.push_back(uint8_t(picture[y][x] << 4 | picture[y][x + 1]));
        for (uint32_t pad = kToolboxWidth / 2; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    return out;
}

} // namespace resources
