// The module file's resources, read as a host reads them: without loading the module.

#include "platform/shell/ModuleResources.h"
#include "tests/support/ModuleFile.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using shell::ResourceType;

// Reads `width` bytes starting at `at` as a little-endian number: the bytes 28 00 00 00 give 0x28
// = 40. A width above 4 would shift past the 32 bits of the result. `at()` throws when the range
// runs off the end, so a short resource fails the test instead of reading stray memory.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t at, int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= uint32_t(bytes.at(at + size_t(i))) << (8 * i);
    return value;
}

TEST(ModuleResources, StringsAndTheVersionBlock) {
    const std::string module = testsupport::kModuleFile;
    EXPECT_EQ(shell::LoadString(module, 1), "Orvex Control");
    EXPECT_EQ(shell::LoadString(module, 2), "Orvex Property Page");
    EXPECT_EQ(shell::LoadString(module, 200), "General");
    // An id with no string gives an empty string, not an error.
    EXPECT_EQ(shell::LoadString(module, 3), "");

    auto version = shell::FindResource(module, ResourceType::Version, 1);
    ASSERT_TRUE(version);
    const std::string text(version->begin(), version->end());
    for (const char* line :
         {"FileVersion \"1.2.0.0\"", "ProductVersion \"1.2.0.0\"",
          "FileDescription \"Orvex ActiveX Control Module\"",
          "ProductName \"Orvex ActiveX Control Module\"", "InternalName \"ORVEX\"",
          "OriginalFilename \"ORVEX.OCX\"", "CompanyName \"Tavrio\"", "Language \"0x0409\"",
          "CodePage \"0x04B0\""})
        EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line;
}

TEST(ModuleResources, TheToolboxBitmapIs16By15In4BitsAPixel) {
    auto bitmap = shell::FindResource(testsupport::kModuleFile, ResourceType::Bitmap, 1);
    ASSERT_TRUE(bitmap);
    // A row is 16 pixels of 4 bits, 8 bytes, which is already a multiple of four and needs no
    // padding. With 16 palette entries of 4 bytes the whole is 40 + 64 + 120 = 224 bytes.
    constexpr size_t kHeader = 40, kPalette = 16 * 4, kRows = 15 * 8;
    ASSERT_EQ(bitmap->size(), kHeader + kPalette + kRows);
    EXPECT_EQ(Word(*bitmap, 0, 4), kHeader);
    EXPECT_EQ(Word(*bitmap, 4, 4), 16u);  // width
    EXPECT_EQ(Word(*bitmap, 8, 4), 15u);  // height, rows bottom-up
    EXPECT_EQ(Word(*bitmap, 12, 2), 1u);  // planes
    EXPECT_EQ(Word(*bitmap, 14, 2), 4u);  // bits per pixel
    EXPECT_EQ(Word(*bitmap, 16, 4), 0u);  // uncompressed
    EXPECT_EQ(Word(*bitmap, 32, 4), 16u); // colours used
    // A picture, not a blank: the strip, its ticks and the marker use several colours.
    std::set<int> used;
    // Each byte holds two pixels, one palette index in each half.
    for (size_t k = kHeader + kPalette; k < bitmap->size(); ++k) {
        used.insert((*bitmap)[k] >> 4);
        used.insert((*bitmap)[k] & 0xF);
    }
    EXPECT_GE(used.size(), 4u);
}

TEST(ModuleResources, ATruncatedOrLyingContainerGivesNothing) {
    const std::vector<shell::Resource> resources = {{ResourceType::String, 1, {'a', 'b'}},
                                                    {ResourceType::Bitmap, 7, {1, 2, 3}}};
    const std::vector<uint8_t> container = shell::PackResources(resources);
    auto whole = shell::UnpackResources(container);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->size(), 2u);
    EXPECT_EQ((*whole)[1].id, 7);
    EXPECT_EQ((*whole)[1].bytes, (std::vector<uint8_t>{1, 2, 3}));
    // Every proper prefix must be refused, from the empty one up to the container less its last
    // byte.
    for (size_t n = 0; n < container.size(); ++n)
        EXPECT_FALSE(shell::UnpackResources(std::span(container.data(), n))) << n;
    std::vector<uint8_t> lying = container;
    lying[8] = 0xFF; // many more resources than there are
    EXPECT_FALSE(shell::UnpackResources(lying));
}

} // namespace
