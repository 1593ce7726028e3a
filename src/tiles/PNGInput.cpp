/*
 * Decodes a whole PNG at once through a libpng read structure and its info structure, both kept
 * between calls. readHeader checks the signature, builds the pair and fills in the image fields;
 * readRows decodes into the caller's buffer and frees the pair; readImage runs the two in turn and
 * sets the colour model. Two flags, header read and image decoded, tell readRows whether the pair
 * can be used or has to be rebuilt from the start of the file.
 */
#include "tiles/PNGInput.h"

#include <vector>

#include "tiles/detail/PngCalls.h"

namespace orvane {

PNGInput::PNGInput(std::string p) : ImageFileReader(std::move(p))
{
    if (path.empty()) throw PNGInputException("PNGInput needs a path");
}

PNGInput::~PNGInput() { release(); }

void PNGInput::release()
{
    if (!myPng) return;
    auto png = static_cast<png_structp>(myPng);
    auto info = static_cast<png_infop>(myInfo);
    // The info pointer is null if creating it failed, so libpng is then given no info structure to
    // free.
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    myPng = nullptr;
    myInfo = nullptr;
}

void PNGInput::readHeader()
{
    if (myHeaderRead) return;
    if (!file) throw PNGInputException("readHeader: no PNG open");
    std::fseek(file, 0, SEEK_SET);
    png_byte signature[8];
    if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        throw PNGInputException("not a PNG file: " + path);
    // Frees a pair left behind by an earlier call that threw before the header flag was set.
    release();
    png_structp png = detail::pngCreateReader(this);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Stored before the check below, so that release can still free a half-made pair after the
    // throw.
    myPng = png;
    myInfo = info;
    if (!png || !info) throw PNGInputException("libpng structures not created for " + path);
    png_init_io(png, file);
    // The eight signature bytes are already consumed; libpng has to be told to continue after
    // them.
    png_set_sig_bytes(png, 8);
    if (!detail::pngReadInfo(png, info)) throw PNGInputException("PNG header unreadable: " + path);
    colourCode = png_get_color_type(png, info);
    width = int(png_get_image_width(png, info));
    height = int(png_get_image_height(png, info));
    bitsPerSample = png_get_bit_depth(png, info);
    samplesPerPixel = png_get_channels(png, info);
    myRowBytes = png_get_rowbytes(png, info);
    resolution = 72.0f;
    myHeaderRead = true;
}

bool PNGInput::readRows(std::uint8_t* buffer, std::size_t bufferSize, int, int, int)
{
    if (!file) throw PNGInputException("readRows: no PNG open");
    // libpng's read structure is spent after one image: a second decode starts over.
    if (myDecoded) {
        myHeaderRead = false;
        myDecoded = false;
        readHeader();
    }
    if (!myHeaderRead) readHeader();
    // Rows are packed without padding: 300 bytes by 50 rows needs 15000. The product is taken in
    // 64 bits.
    if (!buffer || width <= 0 || height <= 0 || std::uint64_t(myRowBytes) * height > bufferSize) return false;
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[std::size_t(y)] = buffer + std::size_t(y) * myRowBytes;
    const bool ok = detail::pngReadImage(static_cast<png_structp>(myPng), rows.data());
    // Set before the result is tested, so a failed decode also makes the next call start over.
    myDecoded = true;
    release();
    if (!ok) throw PNGInputException("PNG rows unreadable: " + path);
    return true;
}

std::shared_ptr<Bitmap> PNGInput::readImage()
{
    readHeader();
    if (width <= 0 || height <= 0) return nullptr;
    auto bitmap = makeImageBitmap(samplesPerPixel);
    if (!bitmap) return nullptr;
    readRows(bitmap->data, bitmap->byteCount, 0, 0, samplesPerPixel);
    bitmap->colorModel = colourCode == PNG_COLOR_TYPE_GRAY ? kColorGrey : kColorRGB;
    return bitmap;
}

void PNGInput::close()
{
    release();
    ImageFileReader::close();
}

std::unique_ptr<ImageFileReader> PNGTilesProvider::makeReader(const std::string& path)
{
    return std::make_unique<PNGInput>(path);
}

} // namespace orvane
