/*
 * Binds libpng at run time: the first call to Libpng looks up the functions by name and fills a
 * table of pointers, and later calls return that same table. The pointer types come from png.h, so
 * each name looked up must be the function its field was declared from. The table is returned even
 * when the lookup fails, so callers test loaded before calling through it.
 */
#include "platform/gfx/PngLibrary.h"

#include "platform/shell/SystemLibrary.h"

namespace gfx::detail {

namespace {

// By the name its ABI keeps: the one whose headers the build used.
constexpr const char* kLibpngLibrary = "libpng16.so.16";

} // namespace

const LibpngApi& Libpng() {
    // The initialiser of a function-local static runs once even when several threads arrive
    // together, so callers need no lock. A failed load is kept too and not tried again.
    static const LibpngApi api = [] {
        LibpngApi found;
        shell::SystemLibrary library(kLibpngLibrary);
        library.Resolve(found.sigCmp, "png_sig_cmp");
        library.Resolve(found.createWriteStruct, "png_create_write_struct");
        library.Resolve(found.createReadStruct, "png_create_read_struct");
        library.Resolve(found.createInfoStruct, "png_create_info_struct");
        library.Resolve(found.destroyWriteStruct, "png_destroy_write_struct");
        library.Resolve(found.destroyReadStruct, "png_destroy_read_struct");
        library.Resolve(found.setLongjmpFn, "png_set_longjmp_fn");
        library.Resolve(found.longjmp, "png_longjmp");
        library.Resolve(found.error, "png_error");
        library.Resolve(found.initIo, "png_init_io");
        library.Resolve(found.setIhdr, "png_set_IHDR");
        library.Resolve(found.writeInfo, "png_write_info");
        library.Resolve(found.writeRow, "png_write_row");
        library.Resolve(found.writeEnd, "png_write_end");
        library.Resolve(found.setReadFn, "png_set_read_fn");
        library.Resolve(found.getIoPtr, "png_get_io_ptr");
        library.Resolve(found.setUserLimits, "png_set_user_limits");
        library.Resolve(found.readInfo, "png_read_info");
        library.Resolve(found.getImageWidth, "png_get_image_width");
        library.Resolve(found.getImageHeight, "png_get_image_height");
        library.Resolve(found.setExpand, "png_set_expand");
        library.Resolve(found.setStrip16, "png_set_strip_16");
        library.Resolve(found.setStripAlpha, "png_set_strip_alpha");
        library.Resolve(found.setGrayToRgb, "png_set_gray_to_rgb");
        library.Resolve(found.setInterlaceHandling, "png_set_interlace_handling");
        library.Resolve(found.readUpdateInfo, "png_read_update_info");
        library.Resolve(found.getRowbytes, "png_get_rowbytes");
        library.Resolve(found.readImage, "png_read_image");
        library.Resolve(found.readEnd, "png_read_end");
        // Asked last, so that the answer covers every Resolve above; a new field needs its Resolve
        // call before this line.
        found.loaded = library.Complete();
        return found;
    }();
    return api;
}

} // namespace gfx::detail
