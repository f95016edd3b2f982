#include "platform/gfx/Png.h"

#include "platform/gfx/PngLibrary.h"
#include "platform/shell/PendingFile.h"
#include "platform/shell/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace gfx {

namespace {

using detail::Libpng;

// The jump buffer libpng's errors come back to: its png_jmpbuf, through the loaded library.
jmp_buf& JumpBuffer(png_structp png) {
    return *Libpng().setLongjmpFn(png, longjmp, sizeof(jmp_buf));
}

// libpng reports errors by longjmp. Each function that calls setjmp keeps every object with a
// destructor in its caller, so the jump skips only libpng's own frames.

// Failures are reported by the result; libpng's own messages would only clutter the console.
// Never returns: the jump goes back to the setjmp of the function that called libpng.
void OnPngError(png_structp png, png_const_charp) {
    Libpng().longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

struct WriteJob {
    const Bitmap* bitmap;
    std::span<const uint8_t> alpha; // one byte a pixel, or empty for an opaque image
    FILE* file;
    std::vector<uint8_t>* row;
};

bool WriteImage(png_structp png, png_infop info, const WriteJob* job) {
    if (setjmp(JumpBuffer(png))) {
        return false;
    }
    const detail::LibpngApi& lib = Libpng();
    const Bitmap& bitmap = *job->bitmap;
    const bool alpha = !job->alpha.empty();
    const int channels = alpha ? 4 : 3;
    lib.initIo(png, job->file);
    lib.setIhdr(png, info, png_uint_32(bitmap.Width()), png_uint_32(bitmap.Height()), 8,
                alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    lib.writeInfo(png, info);
    uint8_t* row = job->row->data();
    for (int y = 0; y < bitmap.Height(); ++y) {
        const Color* pixels = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            uint8_t* out = row + size_t(channels * x);
            out[0] = RedOf(pixels[x]);
            out[1] = GreenOf(pixels[x]);
            out[2] = BlueOf(pixels[x]);
            if (alpha)
                out[3] = job->alpha[size_t(y) * size_t(bitmap.Width()) + size_t(x)];
        }
        lib.writeRow(png, row);
    }
    lib.writeEnd(png, nullptr);
    return true;
}

struct ReadJob {
    std::span<const uint8_t> bytes;
    size_t offset = 0;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<uint8_t> pixels; // RGB, 3 bytes a pixel
    std::vector<png_bytep> rows;
};

void ReadBytes(png_structp png, png_bytep out, size_t count) {
    auto* job = static_cast<ReadJob*>(Libpng().getIoPtr(png));
    if (count > job->bytes.size() - job->offset) {
        Libpng().error(png, "truncated");
    }
    std::copy_n(job->bytes.data() + job->offset, count, out);
    job->offset += count;
}

// Deflate cannot expand data by more than about 1032 to 1, so an image that claims more pixels than
// its bytes can hold is refused before anything is allocated for it.
constexpr uint64_t kMaxInflation = 1100;

bool DecodeImage(png_structp png, png_infop info, ReadJob* job) {
    if (setjmp(JumpBuffer(png))) {
        return false;
    }
    const detail::LibpngApi& lib = Libpng();
    lib.setReadFn(png, job, ReadBytes);
    lib.setUserLimits(png, kMaxPngSide, kMaxPngSide);
    lib.readInfo(png, info);
    job->width = lib.getImageWidth(png, info);
    job->height = lib.getImageHeight(png, info);
    lib.setExpand(png);
    lib.setStrip16(png);
    lib.setStripAlpha(png);
    lib.setGrayToRgb(png);
    lib.setInterlaceHandling(png);
    lib.readUpdateInfo(png, info);
    const uint64_t rowBytes = lib.getRowbytes(png, info);
    if (rowBytes != uint64_t(job->width) * 3 ||
        rowBytes * job->height > (uint64_t(job->bytes.size()) + 1024) * kMaxInflation) {
        return false;
    }
    job->pixels.resize(size_t(rowBytes) * job->height);
    job->rows.resize(job->height);
    for (png_uint_32 y = 0; y < job->height; ++y) {
        job->rows[y] = job->pixels.data() + size_t(y) * size_t(rowBytes);
    }
    lib.readImage(png, job->rows.data());
    lib.readEnd(png, nullptr);
    return true;
}

} // namespace

bool WritePng(const Bitmap& bitmap, const std::string& path) {
    return WritePngWithAlpha(bitmap, {}, path);
}

bool WritePngWithAlpha(const Bitmap& bitmap, std::span<const uint8_t> alpha,
                       const std::string& path) {
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) {
        return false;
    }
    if (!alpha.empty() && alpha.size() != size_t(bitmap.Width()) * size_t(bitmap.Height())) {
        return false;
    }
    // Into a file that takes the name only when complete: a failed write leaves no empty or
    // cut image, and an earlier one stays.
    const detail::LibpngApi& lib = Libpng();
    if (!lib.loaded) {
        return false;
    }
    shell::PendingFile pending;
    if (pending.Open(path) != 0) {
        return false;
    }
    // An image written again keeps its owner and mode, as the other replaced files do.
    pending.TakeOwnerAndMode();
    const int own = ::fcntl(pending.Descriptor(), F_DUPFD_CLOEXEC, 0);
    FILE* file = own < 0 ? nullptr : ::fdopen(own, "wb");
    if (file == nullptr) {
        if (own >= 0) {
            ::close(own);
        }
        return false;
    }
    png_structp png =
        lib.createWriteStruct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    png_infop info = png != nullptr ? lib.createInfoStruct(png) : nullptr;
    bool written = false;
    if (info != nullptr) {
        std::vector<uint8_t> row(size_t(bitmap.Width()) * (alpha.empty() ? 3 : 4));
        const WriteJob job{&bitmap, alpha, file, &row};
        written = WriteImage(png, info, &job);
    }
    lib.destroyWriteStruct(&png, &info);
    // A failed close (a full disk, say) loses the end of the file.
    const bool closed = std::fclose(file) == 0;
    return closed && written && pending.Commit() == 0;
}

std::optional<Bitmap> DecodePng(std::span<const uint8_t> bytes) {
    const detail::LibpngApi& lib = Libpng();
    if (!lib.loaded || bytes.size() < 8 || lib.sigCmp(bytes.data(), 0, 8) != 0) {
        return std::nullopt;
    }
    png_structp png =
        lib.createReadStruct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    png_infop info = png != nullptr ? lib.createInfoStruct(png) : nullptr;
    ReadJob job;
    job.bytes = bytes;
    const bool decoded = info != nullptr && DecodeImage(png, info, &job);
    lib.destroyReadStruct(&png, &info, nullptr);
    if (!decoded) {
        return std::nullopt;
    }
    Bitmap bitmap(int(job.width), int(job.height));
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* source = job.rows[size_t(y)];
        Color* target = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            target[x] = Rgb(source[3 * x], source[3 * x + 1], source[3 * x + 2]);
        }
    }
    return bitmap;
}

std::optional<Bitmap> ReadPng(const std::string& path) {
    // The largest image accepted fits well within this, even stored uncompressed.
    constexpr size_t kMaxFileBytes = size_t(kMaxPngSide) * kMaxPngSide * 8 + 4096;
    std::string bytes;
    if (!shell::ReadRegularFile(path, bytes, kMaxFileBytes + 1) || bytes.empty() ||
        bytes.size() > kMaxFileBytes) {
        return std::nullopt;
    }
    return DecodePng({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

} // namespace gfx
