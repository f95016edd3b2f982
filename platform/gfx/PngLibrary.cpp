#include "platform/gfx/PngLibrary.h"

#include "platform/shell/SystemLibrary.h"

namespace gfx::detail {

namespace {

// By the name its ABI keeps: the one whose headers the build used.
constexpr const char* kLibpngLibrary = "libpng16.so.16";

} // namespace

const LibpngApi& Libpng() {
    static const LibpngApi api = [] {
        LibpngApi found;
        void* library = shell::LoadSystemLibrary(kLibpngLibrary);
        shell::Resolve(library, found.sigCmp, "png_sig_cmp");
        shell::Resolve(library, found.createWriteStruct, "png_create_write_struct");
        shell::Resolve(library, found.createReadStruct, "png_create_read_struct");
        shell::Resolve(library, found.createInfoStruct, "png_create_info_struct");
        shell::Resolve(library, found.destroyWriteStruct, "png_destroy_write_struct");
        shell::Resolve(library, found.destroyReadStruct, "png_destroy_read_struct");
        shell::Resolve(library, found.setLongjmpFn, "png_set_longjmp_fn");
        shell::Resolve(library, found.longjmp, "png_longjmp");
        shell::Resolve(library, found.error, "png_error");
        shell::Resolve(library, found.initIo, "png_init_io");
        shell::Resolve(library, found.setIhdr, "png_set_IHDR");
        shell::Resolve(library, found.writeInfo, "png_write_info");
        shell::Resolve(library, found.writeRow, "png_write_row");
        shell::Resolve(library, found.writeEnd, "png_write_end");
        shell::Resolve(library, found.setReadFn, "png_set_read_fn");
        shell::Resolve(library, found.getIoPtr, "png_get_io_ptr");
        shell::Resolve(library, found.setUserLimits, "png_set_user_limits");
        shell::Resolve(library, found.readInfo, "png_read_info");
        shell::Resolve(library, found.getImageWidth, "png_get_image_width");
        shell::Resolve(library, found.getImageHeight, "png_get_image_height");
        shell::Resolve(library, found.setExpand, "png_set_expand");
        shell::Resolve(library, found.setStrip16, "png_set_strip_16");
        shell::Resolve(library, found.setStripAlpha, "png_set_strip_alpha");
        shell::Resolve(library, found.setGrayToRgb, "png_set_gray_to_rgb");
        shell::Resolve(library, found.setInterlaceHandling, "png_set_interlace_handling");
        shell::Resolve(library, found.readUpdateInfo, "png_read_update_info");
        shell::Resolve(library, found.getRowbytes, "png_get_rowbytes");
        shell::Resolve(library, found.readImage, "png_read_image");
        shell::Resolve(library, found.readEnd, "png_read_end");
        return found;
    }();
    return api;
}

} // namespace gfx::detail
