/*
 * Wraps libjpeg so that its fatal errors come back as plain return values. A caller first prepares
 * a sink with jpegInitErrors, then takes a decompressor through create, header, start and one
 * scanline at a time, passing the same sink throughout. After a failure the message stays in the
 * sink and the decompressor is still the caller's to destroy, while jpegWriteImage creates and
 * destroys its own compressor.
 */
#include "tiles/detail/JpegCalls.h"

#include <cstring>

#include "tiles/detail/TilesLog.h"

namespace orvane::detail {

namespace {

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    auto* sink = reinterpret_cast<JpegErrorSink*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, sink->message);
    std::longjmp(sink->jump, 1);
}

void outputMessage(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    try {
        tilesLog().warn(std::string("JPEG: ") + text);
    } catch (...) {
        // Called from C: nothing may escape into libjpeg.
    }
}

} // namespace

void jpegInitErrors(JpegErrorSink* sink)
{
    jpeg_std_error(&sink->manager);
    sink->manager.error_exit = errorExit;
    sink->manager.output_message = outputMessage;
    sink->message[0] = '\0';
}

bool jpegCreateDecompress(jpeg_decompress_struct* cinfo, JpegErrorSink* sink)
{
    // Set before creation, because creating the decompressor can itself fail and reports through
    // err.
    cinfo->err = &sink->manager;
    if (setjmp(sink->jump)) return false;
    jpeg_create_decompress(cinfo);
    return true;
}

bool jpegReadHeader(jpeg_decompress_struct* cinfo, JpegErrorSink* sink)
{
    // Armed anew in each call: a jump buffer is dead once the function that called setjmp has
    // returned.
    if (setjmp(sink->jump)) return false;
    return jpeg_read_header(cinfo, TRUE) == JPEG_HEADER_OK;
}

bool jpegStartDecompress(jpeg_decompress_struct* cinfo, JpegErrorSink* sink)
{
    if (setjmp(sink->jump)) return false;
    return jpeg_start_decompress(cinfo) == TRUE;
}

int jpegReadScanline(jpeg_decompress_struct* cinfo, JSAMPROW row, JpegErrorSink* sink)
{
    if (setjmp(sink->jump)) return -1;
    JSAMPROW rows[1] = {row};
    return int(jpeg_read_scanlines(cinfo, rows, 1));
}

bool jpegWriteImage(std::FILE* file, const JpegImage* image, JpegErrorSink* sink)
{
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = &sink->manager;
    if (setjmp(sink->jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.image_width = JDIMENSION(image->width);
    cinfo.image_height = JDIMENSION(image->height);
    cinfo.input_components = image->components;
    cinfo.in_color_space = image->colorSpace;
    jpeg_stdio_dest(&cinfo, file);
    // The defaults depend on in_color_space, so that is set first; they overwrite quality and
    // density, so those follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, image->quality, TRUE);
    // Unit 1 means dots per inch.
    cinfo.density_unit = 1;
    cinfo.X_density = UINT16(image->density);
    cinfo.Y_density = UINT16(image->density);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < image->height; ++y) {
        JSAMPROW row[1] = {const_cast<JSAMPLE*>(image->pixels + std::size_t(y) * image->rowBytes)};
        jpeg_write_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace orvane::detail
