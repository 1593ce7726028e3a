/*
 * Reads 8-bit PSD files, raw or run-length packed, into interleaved bitmaps, and gives the tiles
 * provider their channel count and names. readHeader walks the file's sections once, refuses what
 * the decoder cannot handle, and builds a table with the offset and byte count of every row of
 * every channel. decodeRow uses that table to unpack one row of one channel into a buffer per
 * channel, and readRows interleaves those buffers and inverts ink values. The provider then drops
 * extra channels from RGB images and merges the file's own channel names with the standard ones.
 * Malformed input ends in a PSDInputException.
 */
#include "tiles/PSDInput.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "tiles/detail/TilesLog.h"

namespace orvane {

namespace {

// PSD colour modes we read, with the bitmap colour code each gives.
int colourCodeForMode(int mode)
{
    // A mode without a case, such as 2, gives -1, which readHeader turns into an exception.
    switch (mode) {
    case 1: return kColorGrey;
    case 3: return kColorRGB;
    case 4: return kColorCMYK;
    case 7: return kColorNColor;
    case 9: return kColorRGBA; // Lab, as the TIFF reader codes it
    default: return -1;
    }
}

} // namespace

PSDInput::PSDInput(std::string p) : ImageFileReader(std::move(p))
{
    if (path.empty()) throw PSDInputException("PSDInput needs a path");
}

void PSDInput::readBytes(void* out, std::size_t n)
{
    // A short read throws, so no caller has to deal with a partly filled buffer.
    if (!file || std::fread(out, 1, n, file) != n) throw PSDInputException("PSD file ends early: " + path);
}

std::uint32_t PSDInput::read32()
{
    std::uint8_t b[4];
    readBytes(b, 4);
    // Big-endian: the bytes 00 00 01 2C give 300. Each shifted byte is widened to unsigned first,
    // because shifting a promoted int by 24 could reach its sign bit.
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

std::uint16_t PSDInput::read16()
{
    std::uint8_t b[2];
    readBytes(b, 2);
    return std::uint16_t((b[0] << 8) | b[1]);
}

void PSDInput::seek(std::uint64_t offset)
{
    // fseek accepts positions past the end, so the range is tested here; an offset equal to the
    // file size passes. The size itself came from ftell, so an offset that passes also fits the
    // cast to long.
    if (!file || offset > myFileSize || std::fseek(file, long(offset), SEEK_SET) != 0)
        throw PSDInputException("PSD offset outside the file: " + path);
}

void PSDInput::readHeader()
{
    if (myHeaderRead) return;
    if (!file) throw PSDInputException("readHeader: no PSD open");
    std::fseek(file, 0, SEEK_END);
    // Has to be set before the first seek, which checks against it. A failing ftell gives -1,
    // stored as 0, and then only offset 0 is accepted.
    myFileSize = std::uint64_t(std::max(0L, std::ftell(file)));
    seek(0);
    char signature[4];
    readBytes(signature, 4);
    if (std::memcmp(signature, "8BPS", 4) != 0) throw PSDInputException("not a PSD file: " + path);
    if (read16() != 1) throw PSDInputException("PSD version other than 1: " + path);
    std::uint8_t reserved[6];
    readBytes(reserved, 6);
    if (std::any_of(reserved, reserved + 6, [](std::uint8_t b) { return b != 0; }))
        throw PSDInputException("PSD reserved bytes set: " + path);
    const int channels = read16();
    const std::uint32_t h = read32();
    const std::uint32_t w = read32();
    const int depth = read16();
    myMode = read16();
    if (myMode >= 10 || colourCodeForMode(myMode) < 0) throw PSDInputException("PSD colour mode refused: " + path);
    // The channel table holds 32 channels; more would overrun it.
    if (channels < 1 || channels > kMaxChannels) throw PSDInputException("PSD channel count refused: " + path);
    // Rows are decoded a byte per column; other depths would come out as garbage.
    if (depth != 8) throw PSDInputException("PSD depth other than 8 bits: " + path);
    if (w == 0 || h == 0 || w > 300000 || h > 300000) throw PSDInputException("PSD size refused: " + path);
    if (read32() != 0) throw PSDInputException("PSD with colour-mode data refused: " + path);
    myResourceLength = read32();
    myResourceOffset = std::uint64_t(std::ftell(file));
    seek(myResourceOffset + myResourceLength);
    const std::uint32_t layers = read32();
    // Layer data is skipped unread. The sum is made in 64 bits, so a large length cannot wrap
    // round to a small offset that seek would accept.
    seek(std::uint64_t(std::ftell(file)) + layers);
    const std::uint16_t compression = read16();
    if (compression > 1) throw PSDInputException("PSD compression refused: " + path);
    myCompressed = compression == 1;

    // Every row needs bytes of the file (its count, or its pixels): a table
    // larger than the file comes from a crafted size.
    const std::uint64_t rows = std::uint64_t(h) * channels;
    const std::uint64_t here = std::uint64_t(std::ftell(file));
    // Tested before the tables are allocated. An image of 3 channels, 100 rows and 200 columns
    // needs 600 bytes for its counts when packed, or 60000 bytes of pixels when raw. The min keeps
    // the subtraction from going below zero.
    if (rows * (myCompressed ? 2 : w) > myFileSize - std::min(here, myFileSize))
        throw PSDInputException("PSD rows run past the end of the file: " + path);
    myRows.assign(std::size_t(channels), std::vector<Row>(h));
    std::uint32_t largest = 0;
    std::uint64_t offset = here;
    if (myCompressed) {
        // The counts of all rows of all channels stand together ahead of the packed pixels, so the
        // first row's offset is known only once this loop is done.
        for (auto& table : myRows)
            for (Row& row : table) {
                row.count = read16();
                largest = std::max(largest, row.count);
            }
        offset = std::uint64_t(std::ftell(file));
    } else {
        largest = w;
    }
    // Channels follow one another whole, so one running offset serves them all. With raw data
    // starting at 1000, 200 columns and 100 rows, channel 1 begins at 1000 + 20000 = 21000.
    for (auto& table : myRows)
        for (Row& row : table) {
            if (!myCompressed) row.count = w;
            row.offset = offset;
            offset += row.count;
        }
    // Sized for the longest packed row, because decodeRow reads a row's full count into it without
    // a size check of its own.
    myPacked.assign(largest, 0);
    myDecoded.assign(std::size_t(channels), std::vector<std::uint8_t>(w));

    colourCode = colourCodeForMode(myMode);
    width = int(w);
    height = int(h);
    bitsPerSample = depth;
    samplesPerPixel = channels;
    resolution = 300.0f;
    myHeaderRead = true;

    myExtraNames.clear();
    std::vector<std::uint8_t> names;
    if (findResource(1045, names)) {
        std::size_t p = 0;
        // Each name is a 32-bit character count followed by two bytes per character, of which the
        // low one is kept if it isn't zero. 00 00 00 02 00 41 00 00 gives "A" and moves p on by 8.
        // A count larger than the data ends with the data, and no more names are taken than there
        // are channels.
        while (p + 4 <= names.size() && int(myExtraNames.size()) < channels) {
            const std::uint32_t n = (std::uint32_t(names[p]) << 24) | (std::uint32_t(names[p + 1]) << 16) |
                                    (std::uint32_t(names[p + 2]) << 8) | names[p + 3];
            p += 4;
            std::string name;
            for (std::uint32_t k = 0; k < n && p + 2 <= names.size(); ++k, p += 2)
                if (names[p + 1] != 0) name += char(names[p + 1]);
            myExtraNames.push_back(name);
        }
    }
}

bool PSDInput::findResource(std::uint16_t id, std::vector<std::uint8_t>& data)
{
    seek(myResourceOffset);
    std::uint64_t left = myResourceLength;
    while (left > 0) {
        // The smallest entry has 7 bytes of head (4 skipped here, 2 of id, 1 of name length) and a
        // 4-byte size.
        if (left < 11) throw PSDInputException("PSD resource section malformed: " + path);
        std::uint8_t head[7];
        readBytes(head, 7);
        const std::uint16_t resourceId = std::uint16_t((head[4] << 8) | head[5]);
        const std::uint8_t nameLength = head[6];
        std::uint64_t used = 7 + nameLength;
        // A name of 4 bytes makes 11, rounded up to 12, so 5 bytes are skipped; a name of 5 makes
        // 12 already.
        if (used % 2) ++used; // name padded to an even count with its length byte
        if (used + 4 > left) throw PSDInputException("PSD resource section malformed: " + path);
        seek(std::uint64_t(std::ftell(file)) + (used - 7));
        const std::uint32_t size = read32();
        used += 4;
        // Checked before the resize below, so a false size cannot cause an allocation larger than
        // the section.
        if (size > left - used) throw PSDInputException("PSD resource runs past its section: " + path);
        if (resourceId == id) {
            if (size == 0) throw PSDInputException("PSD resource without data: " + path);
            data.resize(size);
            readBytes(data.data(), size);
            return true;
        }
        // Data of odd length is followed by a pad byte that its size doesn't count.
        const std::uint64_t skip = size + (size % 2);
        seek(std::uint64_t(std::ftell(file)) + skip);
        // The pad byte may lie beyond the section's stated length; without the min, the unsigned
        // remainder would wrap and the loop would run on.
        left -= std::min(left, used + skip);
    }
    return false;
}

void PSDInput::decodeRow(int channel, int rowIndex)
{
    const Row& row = myRows[std::size_t(channel)][std::size_t(rowIndex)];
    std::vector<std::uint8_t>& out = myDecoded[std::size_t(channel)];
    // Seeking to an absolute offset lets rows be asked for in any order, which readRows needs as
    // it moves between channels for every row.
    seek(row.offset);
    if (!myCompressed) {
        readBytes(out.data(), out.size());
        return;
    }
    readBytes(myPacked.data(), row.count);
    std::size_t in = 0, filled = 0;
    const std::size_t w = out.size();
    while (filled < w) {
        if (in >= row.count) throw PSDInputException("PSD run-length row ends early: " + path);
        // The header byte is signed: 0 to 127 means header + 1 literal bytes follow, -1 to -127
        // means the next byte is repeated 1 - header times. For five columns, FE 05 01 07 08
        // unpacks to 5 5 5 7 8.
        const auto header = std::int8_t(myPacked[in++]);
        // -128 is a no-op that carries no data; as a run it would wrongly repeat a byte 129 times.
        if (header == -128) continue;
        if (header >= 0) {
            const std::size_t n = std::size_t(header) + 1;
            if (in + n > row.count) throw PSDInputException("PSD run-length row ends early: " + path);
            // A literal that passes the row's width is cut there, so the output buffer cannot
            // overflow; runs are cut the same way below.
            const std::size_t copy = std::min(n, w - filled);
            std::memcpy(out.data() + filled, myPacked.data() + in, copy);
            in += n;
            filled += copy;
        } else {
            if (in >= row.count) throw PSDInputException("PSD run-length row ends early: " + path);
            const std::size_t n = std::size_t(1 - header);
            const std::size_t copy = std::min(n, w - filled);
            std::memset(out.data() + filled, myPacked[in++], copy);
            filled += copy;
        }
    }
}

bool PSDInput::readRows(std::uint8_t* buffer, std::size_t bufferSize, int, int, int samples)
{
    if (!file) throw PSDInputException("readRows: no PSD open");
    if (!myHeaderRead || !buffer || samples < 1) return false;
    // Whole images only: a buffer smaller than the image is refused.
    if (std::uint64_t(width) * height * samples > bufferSize) return false;
    const int channels = samplesPerPixel;
    const bool multichannel = colourCode == kColorNColor;
    // This second inversion covers the whole row and adds to the one for single channels below.
    // CMYK gets only this one. With 6 multichannel channels, the first four are inverted once and
    // the others kept; with 3, both inversions apply and cancel out, so 40 becomes 215 and then 40
    // again.
    const bool invertRow = colourCode == kColorCMYK || (multichannel && (channels < 5 || channels > 8));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* out = buffer + std::size_t(y) * width * samples;
        for (int c = 0; c < channels; ++c) {
            // Runs even for channels that aren't stored, so damage in one beyond samples still
            // throws.
            decodeRow(c, y);
            if (c >= samples) continue;
            const std::uint8_t* in = myDecoded[std::size_t(c)].data();
            const bool invert = multichannel && c < 4;
            for (int x = 0; x < width; ++x) out[std::size_t(x) * samples + c] = invert ? 255 - in[x] : in[x];
        }
        if (invertRow)
            for (std::size_t i = 0; i < std::size_t(width) * samples; ++i) out[i] = std::uint8_t(255 - out[i]);
    }
    return true;
}

std::shared_ptr<Bitmap> PSDInput::readImage()
{
    // readRows returns false without a header, so this has to come first; it also sets the size
    // the bitmap is made with.
    readHeader();
    auto bitmap = makeImageBitmap(samplesPerPixel);
    if (!bitmap) return nullptr;
    readRows(bitmap->data, bitmap->byteCount, 0, 0, samplesPerPixel);
    bitmap->colorModel = colourCode;
    return bitmap;
}

void PSDInput::close()
{
    ImageFileReader::close();
    myRows.clear();
    myPacked.clear();
    myDecoded.clear();
}

std::unique_ptr<ImageFileReader> PSDTilesProvider::makeReader(const std::string& path)
{
    return std::make_unique<PSDInput>(path);
}

int PSDTilesProvider::getSamplesPerPixel()
{
    if (!reader) return 0;
    if (reader->samplesPerPixel == 1) return 1;
    // Ink images keep every channel, spot colours included. An RGB file with a fourth channel
    // falls through to 3, in line with decodeForMipmap, which drops the extra one.
    if (reader->colourCode == kColorCMYK || reader->colourCode == kColorNColor) return reader->samplesPerPixel;
    return 3;
}

bool PSDTilesProvider::isCMYK()
{
    return reader && (reader->colourCode == kColorCMYK || reader->colourCode == kColorNColor);
}

std::shared_ptr<Bitmap> PSDTilesProvider::decodeForMipmap(ImageFileReader& r)
{
    std::shared_ptr<Bitmap> image = r.readImage();
    // Only RGB images with a sample count other than 3 are rebuilt; the rest pass through with all
    // their channels.
    if (!image || r.colourCode != kColorRGB || image->samplesPerPixel == 3) return image;
    auto rgb = std::make_shared<Bitmap>(image->width, image->height, 3, image->bitsPerSample);
    rgb->fill(0);
    rgb->blit(0, 0, *image, 0, 0, image->width, image->height);
    rgb->colorModel = kColorRGB;
    return rgb;
}

void PSDTilesProvider::nameChannels()
{
    const int code = reader->colourCode;
    if (code == kColorRGB)
        channelNames = {"Red", "Green", "Blue"};
    else if (code == kColorCMYK || code == kColorNColor)
        channelNames = {"Cyan", "Magenta", "Yellow", "Black"};
    else if (reader->samplesPerPixel == 1)
        channelNames = {"Gray"};
    else
        channelNames.clear();
    static const char* const kProcess[4][2] = {{"cyan", "red"}, {"magenta", "green"}, {"yellow", "blue"}, {"black", ""}};
    // Needs a reader that makeReader created, since the cast is unchecked. The header must have
    // been read too, because the names are filled in there.
    const auto& extra = static_cast<PSDInput&>(*reader).extraChannelNames();
    for (std::size_t i = 0; i < extra.size(); ++i) {
        std::string name = extra[i];
        // The parameter is unsigned char because tolower is undefined for negative values, which a
        // plain char can hold for bytes above 127.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        // A process name in its usual position is already in the list. Cyan, Magenta, Yellow,
        // Black, Gold in an ink file adds only "gold", in lower case; "black" in first position
        // would be added.
        if (i < 4 && (name == kProcess[i][0] || (kProcess[i][1][0] && name == kProcess[i][1]))) continue;
        if (i == 0 && name == "transparency") name = "transparency_remove";
        channelNames.push_back(name);
    }
}

} // namespace orvane
