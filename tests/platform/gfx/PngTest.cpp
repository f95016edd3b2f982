/*
 * Checks the PNG writer and reader against each other through files in a temporary directory, and
 * the decoder against damaged bytes in memory. A generated bitmap is written, read back and
 * compared pixel by pixel; for the refusal cases the written file is loaded as bytes, then cut
 * short or given a new header. The checksum and big-endian helpers exist for that last step, so a
 * forged header still carries a matching CRC.
 */
#include "platform/gfx/Png.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Every pixel says where it came from.
gfx::Bitmap Staircase(int width, int height) {
    gfx::Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The casts wrap at 256, but the widest picture here, 37 columns, tops out at 36 * 7 =
            // 252, so no two columns share a red value.
            bitmap.Row(y)[x] = gfx::Rgb(uint8_t(x * 7), uint8_t(y * 13), uint8_t(x ^ y));
        }
    }
    return bitmap;
}

// A failed ASSERT returns from this helper only, so the first differing pixel is reported and the
// calling test runs on.
void ExpectSamePixels(const gfx::Bitmap& actual, const gfx::Bitmap& expected) {
    ASSERT_EQ(actual.Width(), expected.Width());
    ASSERT_EQ(actual.Height(), expected.Height());
    for (int y = 0; y < expected.Height(); ++y) {
        for (int x = 0; x < expected.Width(); ++x) {
            ASSERT_EQ(actual.Pixel(x, y), expected.Pixel(x, y)) << x << ", " << y;
        }
    }
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // The subtraction gives all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void PutBigEndian(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

TEST(Png, RoundTripKeepsEveryPixel) {
    testsupport::TempDir dir;
    const gfx::Bitmap original = Staircase(37, 11);
    const std::string path = dir.File("staircase.png");
    ASSERT_TRUE(gfx::WritePng(original, path));
    const std::optional<gfx::Bitmap> read = gfx::ReadPng(path);
    ASSERT_TRUE(read.has_value());
    ExpectSamePixels(*read, original);
}

// With an alpha plane the file is RGBA (colour type 6 in its header) and its colours are still
// every pixel's own; a plane that is not one byte a pixel is refused.
TEST(Png, AnAlphaPlaneMakesAnRgbaImageOfTheSamePixels) {
    testsupport::TempDir dir;
    const gfx::Bitmap original = Staircase(9, 4);
    std::vector<uint8_t> alpha(9 * 4);
    // Runs from 0 to 35 * 7 = 245: the first pixel is fully transparent and its colour must still
    // survive.
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = uint8_t(i * 7);
    const std::string path = dir.File("alpha.png");
    ASSERT_TRUE(gfx::WritePngWithAlpha(original, alpha, path));
    const std::string bytes = testsupport::ReadFile(path);
    ASSERT_GT(bytes.size(), 25u);
    EXPECT_EQ(uint8_t(bytes[25]), 6); // IHDR's colour type
    const std::optional<gfx::Bitmap> read = gfx::ReadPng(path);
    ASSERT_TRUE(read.has_value());
    ExpectSamePixels(*read, original);
    // Now 35 bytes for 36 pixels.
    alpha.pop_back();
    EXPECT_FALSE(gfx::WritePngWithAlpha(original, alpha, dir.File("short.png")));
}

TEST(Png, WritingFailsForAnEmptyBitmapOrAnUnwritablePath) {
    testsupport::TempDir dir;
    EXPECT_FALSE(gfx::WritePng(gfx::Bitmap(0, 5), dir.File("empty.png")));
    EXPECT_FALSE(gfx::WritePng(Staircase(2, 2), dir.File("no-such-folder/picture.png")));
    EXPECT_FALSE(gfx::ReadPng(dir.File("missing.png")).has_value());
}

TEST(Png, EveryTruncationAndAForeignFileAreRefused) {
    testsupport::TempDir dir;
    ASSERT_TRUE(gfx::WritePng(Staircase(9, 4), dir.File("small.png")));
    const std::vector<uint8_t> whole = Bytes(testsupport::ReadFile(dir.File("small.png")));
    // The whole file must decode first, or the refusals below would prove nothing about the cuts.
    ASSERT_TRUE(gfx::DecodePng(whole).has_value());
    for (size_t length = 0; length < whole.size(); ++length) {
        EXPECT_FALSE(gfx::DecodePng(std::span(whole.data(), length)).has_value()) << length;
    }
    EXPECT_FALSE(gfx::DecodePng(Bytes("GIF89a not a png at all")).has_value());
}

TEST(Png, AnImageLargerThanItsBytesCanHoldIsRefused) {
    testsupport::TempDir dir;
    ASSERT_TRUE(gfx::WritePng(Staircase(1, 1), dir.File("one.png")));
    std::vector<uint8_t> bytes = Bytes(testsupport::ReadFile(dir.File("one.png")));
    // IHDR follows the 8-byte signature: length, "IHDR", width, height, ..., CRC.
    const std::array<std::array<uint32_t, 2>, 3> claims{{{16000, 16000}, {16385, 1}, {1, 16385}}};
    for (const auto& claim : claims) {
        std::vector<uint8_t> forged = bytes;
        PutBigEndian(&forged[16], claim[0]);
        PutBigEndian(&forged[20], claim[1]);
        // The CRC covers the chunk type and its 13 data bytes, offsets 12 to 28, and must be
        // computed after both sizes are in place; a stale one could get the file refused for its
        // checksum instead of its size.
        PutBigEndian(&forged[29], Crc32(&forged[12], 17));
        EXPECT_FALSE(gfx::DecodePng(forged).has_value()) << claim[0] << " x " << claim[1];
    }
}

} // namespace
