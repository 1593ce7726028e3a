#pragma once

// jpeglib.h needs FILE and size_t declared first.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace orvane::detail {

/// libjpeg's default error handler ends the process. Ours jumps back into
/// the call below that failed, which answers false; warnings go to the log.
/// One sink and one codec structure per decode or encode, on its thread:
/// libjpeg keeps no process-wide state, so workers decode at once.
struct JpegErrorSink {
    jpeg_error_mgr manager; ///< first: libjpeg's err pointer is this record
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Each call sets the jump point and makes one libjpeg call. They are the only
// functions that setjmp, and no C++ object lives in their frames, so the jump
// skips no destructor.
void jpegInitErrors(JpegErrorSink* sink);
bool jpegCreateDecompress(jpeg_decompress_struct* cinfo, JpegErrorSink* sink);
bool jpegReadHeader(jpeg_decompress_struct* cinfo, JpegErrorSink* sink);
bool jpegStartDecompress(jpeg_decompress_struct* cinfo, JpegErrorSink* sink);
/// Rows read (0 or 1), -1 after an error.
int jpegReadScanline(jpeg_decompress_struct* cinfo, JSAMPROW row, JpegErrorSink* sink);

struct JpegImage {
    const std::uint8_t* pixels;
    std::size_t rowBytes;
    int width, height, components;
    J_COLOR_SPACE colorSpace;
    int quality;
    int density;
};
/// A baseline JPEG of the image into an open file.
bool jpegWriteImage(std::FILE* file, const JpegImage* image, JpegErrorSink* sink);

} // namespace orvane::detail
