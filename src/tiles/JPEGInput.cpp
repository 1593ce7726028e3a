#include "tiles/JPEGInput.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cstring>

#include "foundation/Handle.h"
#include "tiles/detail/JpegCalls.h"
#include "tiles/detail/TilesLog.h"

namespace orvane {

namespace detail {

struct JpegDecoder {
    jpeg_decompress_struct cinfo;
    JpegErrorSink sink;
    bool created = false;
    bool started = false;

    JpegDecoder() { std::memset(&cinfo, 0, sizeof cinfo); }
    ~JpegDecoder()
    {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

} // namespace detail

namespace {

using ExifHandle = Handle<ExifData, exif_data_unref>;

constexpr int kIccMarker = JPEG_APP0 + 2;
constexpr int kExifMarker = JPEG_APP0 + 1;

} // namespace

std::vector<std::uint8_t> assembleICCProfile(const std::vector<std::vector<std::uint8_t>>& markers)
{
    static const char kTag[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', '\0'};
    int count = 0;
    std::vector<const std::vector<std::uint8_t>*> chunks;
    for (const auto& m : markers) {
        if (m.size() <= 14 || std::memcmp(m.data(), kTag, 12) != 0) continue;
        const int sequence = m[12], total = m[13];
        if (count == 0) {
            count = total;
            chunks.assign(std::size_t(count) + 1, nullptr);
        }
        if (total != count || sequence == 0 || sequence > count || chunks[std::size_t(sequence)]) return {};
        chunks[std::size_t(sequence)] = &m;
    }
    if (count == 0) return {};
    std::size_t total = 0;
    for (int i = 1; i <= count; ++i) {
        if (!chunks[std::size_t(i)]) return {};
        total += chunks[std::size_t(i)]->size() - 14;
    }
    std::vector<std::uint8_t> profile;
    profile.reserve(total);
    for (int i = 1; i <= count; ++i)
        profile.insert(profile.end(), chunks[std::size_t(i)]->begin() + 14, chunks[std::size_t(i)]->end());
    return profile;
}

float exifResolution(const std::uint8_t* data, std::size_t length)
{
    if (!data || length < 6 || std::memcmp(data, "Exif\0\0", 6) != 0 || length > 0xFFFF) return 0.0f;
    ExifHandle exif(exif_data_new_from_data(data, unsigned(length)));
    if (!exif) return 0.0f;
    ExifEntry* x = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_X_RESOLUTION);
    if (!x || x->format != EXIF_FORMAT_RATIONAL || x->components < 1 || x->size < 8) return 0.0f;
    const ExifByteOrder order = exif_data_get_byte_order(exif.get());
    const ExifRational r = exif_get_rational(x->data, order);
    if (r.denominator == 0) return 0.0f;
    float dpi = float(r.numerator) / float(r.denominator);
    ExifEntry* unit = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_RESOLUTION_UNIT);
    if (unit && unit->format == EXIF_FORMAT_SHORT && unit->size >= 2 && exif_get_short(unit->data, order) == 3)
        dpi *= 2.54f; // centimetres
    return dpi;
}

JPEGInput::JPEGInput(std::string p) : ImageFileReader(std::move(p)) {}

JPEGInput::~JPEGInput() { close(); }

bool JPEGInput::openFile()
{
    if (myDecoder) return true;
    if (!ImageFileReader::openFile()) return false;
    auto decoder = std::make_unique<detail::JpegDecoder>();
    detail::jpegInitErrors(&decoder->sink);
    if (!detail::jpegCreateDecompress(&decoder->cinfo, &decoder->sink)) {
        ImageFileReader::close();
        return false;
    }
    decoder->created = true;
    jpeg_stdio_src(&decoder->cinfo, file);
    myDecoder = std::move(decoder);
    return true;
}

void JPEGInput::readHeader(bool withExif)
{
    if (myHeaderRead || !myDecoder) return;
    jpeg_decompress_struct& c = myDecoder->cinfo;
    jpeg_save_markers(&c, kIccMarker, 0xFFFF);
    jpeg_save_markers(&c, kExifMarker, 0xFFFF);
    if (!detail::jpegReadHeader(&c, &myDecoder->sink)) {
        std::fputs("JPEGInput: error reading header!\n", stderr);
        myBroken = true; // after a libjpeg error the decompressor may not decode
    }
    width = int(c.image_width);
    height = int(c.image_height);
    bitsPerSample = c.data_precision;
    samplesPerPixel = c.num_components;
    colourCode = int(c.jpeg_color_space);
    if (c.density_unit == 1) {
        resolution = float(c.X_density);
    } else if (c.density_unit == 2) {
        resolution = float(c.X_density) * 2.54f;
    } else {
        resolution = 72.0f;
        if (withExif && !myBroken)
            for (jpeg_saved_marker_ptr m = c.marker_list; m; m = m->next)
                if (m->marker == kExifMarker) {
                    const float dpi = exifResolution(m->data, m->data_length);
                    if (dpi > 0.0f) resolution = dpi;
                    break;
                }
    }
    myHeaderRead = true;
}

bool JPEGInput::readRows(std::uint8_t* buffer, std::size_t bufferSize, int firstRow, int rowCount, int)
{
    if (!myDecoder || !file) return false;
    readHeader(false);
    if (myBroken || !buffer || firstRow != myNextRow || firstRow < 0 || rowCount < 0) return false;
    jpeg_decompress_struct& c = myDecoder->cinfo;
    if (!myDecoder->started) {
        if (!detail::jpegStartDecompress(&c, &myDecoder->sink)) {
            myBroken = true;
            return false;
        }
        myDecoder->started = true;
    }
    // Rows are precision / 8 x components x width bytes; libjpeg's output must match that.
    if (c.output_components != samplesPerPixel || c.data_precision != 8 || int(c.output_width) != width) return false;
    const std::size_t rowBytes = std::size_t(width) * samplesPerPixel;
    const int end = std::min(height, rowCount == 0 ? height : firstRow + rowCount);
    if (std::uint64_t(end - firstRow) * rowBytes > bufferSize) return false;
    const bool invert = colourCode == 4;
    for (int y = firstRow; y < end; ++y) {
        std::uint8_t* row = buffer + std::size_t(y - firstRow) * rowBytes;
        if (detail::jpegReadScanline(&c, row, &myDecoder->sink) != 1) {
            myBroken = true;
            myNextRow = height;
            return false;
        }
        if (invert)
            for (std::size_t i = 0; i < rowBytes; ++i) row[i] = std::uint8_t(255 - row[i]);
        myNextRow = y + 1;
    }
    return end > firstRow;
}

std::shared_ptr<Bitmap> JPEGInput::readImage()
{
    readHeader(false);
    auto bitmap = makeImageBitmap(samplesPerPixel);
    if (!bitmap) return nullptr;
    readRows(bitmap->data, bitmap->byteCount, 0, 0, samplesPerPixel);
    bitmap->colorModel = colourCode == 1 ? kColorGrey : colourCode == 4 ? kColorCMYK : kColorRGB;
    return bitmap;
}

bool JPEGInput::getICCProfile(const std::uint8_t*& data, std::uint32_t& length)
{
    data = nullptr;
    length = 0;
    if (!myDecoder || !file) return false;
    readHeader(false);
    std::vector<std::vector<std::uint8_t>> markers;
    for (jpeg_saved_marker_ptr m = myDecoder->cinfo.marker_list; m; m = m->next)
        if (m->marker == kIccMarker) markers.emplace_back(m->data, m->data + m->data_length);
    myProfile = assembleICCProfile(markers);
    if (myProfile.empty()) return false;
    data = myProfile.data();
    length = std::uint32_t(myProfile.size());
    return true;
}

void JPEGInput::close()
{
    myDecoder.reset();
    ImageFileReader::close();
}

std::unique_ptr<ImageFileReader> JPEGTilesProvider::makeReader(const std::string& path)
{
    return std::make_unique<JPEGInput>(path);
}

} // namespace orvane
