// Writes the toolbox picture as a .bmp file (a file header before the device-independent
// bitmap), the form the resource compiler reads a bitmap resource from. Built for and run on
// the build machine.
#include "resources/tools/ToolboxBitmap.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const std::vector<uint8_t> dib = resources::DrawToolboxBitmap();
    const uint32_t headerBytes = 14;
    // Pixels follow the info header and the 16-entry palette.
    const uint32_t pixelsAt = headerBytes + 40 + 16 * 4;
    const uint32_t fileBytes = headerBytes + uint32_t(dib.size());
    const uint8_t header[14] = {'B',
                                'M',
                                uint8_t(fileBytes),
                                uint8_t(fileBytes >> 8),
                                uint8_t(fileBytes >> 16),
                                uint8_t(fileBytes >> 24),
                                0,
                                0,
                                0,
                                0,
                                uint8_t(pixelsAt),
                                uint8_t(pixelsAt >> 8),
                                0,
                                0};
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr)
        return 1;
    const bool written = std::fwrite(header, 1, sizeof header, out) == sizeof header &&
                         std::fwrite(dib.data(), 1, dib.size(), out) == dib.size();
    return std::fclose(out) == 0 && written ? 0 : 1;
}
