#pragma once

// libpng, loaded when the first image is written or read: a process that writes no PNG (a
// render of the sound alone, a window that only draws) does not load it.

#include <png.h>

namespace gfx::detail {

struct LibpngApi {
    decltype(&png_sig_cmp) sigCmp = nullptr;
    decltype(&png_create_write_struct) createWriteStruct = nullptr;
    decltype(&png_create_read_struct) createReadStruct = nullptr;
    decltype(&png_create_info_struct) createInfoStruct = nullptr;
    decltype(&png_destroy_write_struct) destroyWriteStruct = nullptr;
    decltype(&png_destroy_read_struct) destroyReadStruct = nullptr;
    decltype(&png_set_longjmp_fn) setLongjmpFn = nullptr;
    decltype(&png_longjmp) longjmp = nullptr;
    decltype(&png_error) error = nullptr;
    decltype(&png_init_io) initIo = nullptr;
    decltype(&png_set_IHDR) setIhdr = nullptr;
    decltype(&png_write_info) writeInfo = nullptr;
    decltype(&png_write_row) writeRow = nullptr;
    decltype(&png_write_end) writeEnd = nullptr;
    decltype(&png_set_read_fn) setReadFn = nullptr;
    decltype(&png_get_io_ptr) getIoPtr = nullptr;
    decltype(&png_set_user_limits) setUserLimits = nullptr;
    decltype(&png_read_info) readInfo = nullptr;
    decltype(&png_get_image_width) getImageWidth = nullptr;
    decltype(&png_get_image_height) getImageHeight = nullptr;
    decltype(&png_set_expand) setExpand = nullptr;
    decltype(&png_set_strip_16) setStrip16 = nullptr;
    decltype(&png_set_strip_alpha) setStripAlpha = nullptr;
    decltype(&png_set_gray_to_rgb) setGrayToRgb = nullptr;
    decltype(&png_set_interlace_handling) setInterlaceHandling = nullptr;
    decltype(&png_read_update_info) readUpdateInfo = nullptr;
    decltype(&png_get_rowbytes) getRowbytes = nullptr;
    decltype(&png_read_image) readImage = nullptr;
    decltype(&png_read_end) readEnd = nullptr;

    bool loaded = false; // every one of them found
};

// The library's functions; none of them when it cannot be loaded. Any thread.
const LibpngApi& Libpng();

} // namespace gfx::detail
