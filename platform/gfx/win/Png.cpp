// PNG writing where there is no libpng: 8-bit RGB (or RGBA) rows, each with filter 0, in a zlib
// stream of stored blocks (no compression), with the chunk CRCs and the stream's Adler-32. The
// pixels are those libpng writes on Linux; the file is larger, the image the same. Reading PNGs
// is not built here: nothing on Windows reads one.
#include "platform/gfx/Png.h"

#include "platform/shell/PendingFile.h"

#include <array>
#include <cstring>

namespace gfx {
namespace {

// A stored block gives its length in 16 bits, so this is the most one can hold.
constexpr size_t kStoredBlock = 65535;

const std::array<uint32_t, 256>& CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // Eight shifts, one for each bit, lowest bit first, which is why the polynomial is in
            // its reflected form.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Most significant byte first, as PNG wants its integers: 258 becomes 00 00 01 02.
void PutBe(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBe(out, uint32_t(data.size()));
    // Taken after the length is written: the CRC covers the type and the data but not the length.
    const size_t from = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = from; i < out.size(); ++i)
        crc = CrcTable()[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
    PutBe(out, crc ^ 0xFFFFFFFFu);
}

std::vector<uint8_t> Stored(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        // Reducing at every byte keeps both sums below 65521, so they cannot overflow. For the
        // bytes 1, 2: a goes 1, 2, 4 and b goes 0, 2, 6, giving 0x00060004.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    size_t at = 0;
    // The body runs at least once, so empty input still gets a final block. 70000 bytes make a
    // block of 65535 with flag 0, then one of 4465 with flag 1.
    do {
        const size_t take = std::min(kStoredBlock, raw.size() - at);
        const bool last = at + take == raw.size();
        z.push_back(last ? 1 : 0);
        // Length, then its complement, both low byte first, unlike PutBe: 4465 (0x1171) gives 71
        // 11 8E EE.
        z.push_back(uint8_t(take));
        z.push_back(uint8_t(take >> 8));
        z.push_back(uint8_t(~take));
        z.push_back(uint8_t(~take >> 8));
        z.insert(z.end(), raw.begin() + ptrdiff_t(at), raw.begin() + ptrdiff_t(at + take));
        at += take;
    } while (at < raw.size());
    // The checksum is of the raw bytes, not of the blocks around them, and is big-endian.
    PutBe(z, (b << 16) | a);
    return z;
}

} // namespace

bool WritePng(const Bitmap& bitmap, const std::string& path) {
    return WritePngWithAlpha(bitmap, {}, path);
}

bool WritePngWithAlpha(const Bitmap& bitmap, std::span<const uint8_t> alpha,
                       const std::string& path) {
    const int width = bitmap.Width(), height = bitmap.Height();
    if (width <= 0 || height <= 0)
        return false;
    // An empty span is not an error here: it selects RGB, which is how WritePng calls this.
    if (!alpha.empty() && alpha.size() != size_t(width) * size_t(height))
        return false;
    const size_t channels = alpha.empty() ? 3 : 4;
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (1 + size_t(width) * channels));
    for (int y = 0; y < height; ++y) {
        // Each row starts with its filter type; 0 leaves the bytes as they are. This is the extra
        // 1 in the reserve: a 2 x 2 RGB image takes 2 * (1 + 6) = 14 bytes.
        raw.push_back(0);
        const Color* row = bitmap.Row(y);
        for (int x = 0; x < width; ++x) {
            raw.push_back(RedOf(row[x]));
            raw.push_back(GreenOf(row[x]));
            raw.push_back(BlueOf(row[x]));
            if (!alpha.empty())
                raw.push_back(alpha[size_t(y) * size_t(width) + size_t(x)]);
        }
    }
    std::vector<uint8_t> header;
    PutBe(header, uint32_t(width));
    PutBe(header, uint32_t(height));
    // Bit depth, colour type (2 is RGB, 6 is RGBA), then compression, filter method and no
    // interlacing. The type must agree with the channels pushed above.
    header.insert(header.end(), {8, uint8_t(alpha.empty() ? 2 : 6), 0, 0, 0});
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Chunk(file, "IHDR", header);
    Chunk(file, "IDAT", Stored(raw));
    Chunk(file, "IEND", {});
    return shell::WriteWholeFile(path, file.data(), file.size()) == 0;
}

} // namespace gfx
