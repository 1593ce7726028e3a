// The image view reads background texts from settings and the page, and
// puts channel names from image files into its pixel-information markup:
// any bytes must give a finite colour or a refusal, and markup that stays
// one element per field.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <libxml/parser.h>

#include "CloseStderr.h"
#include "tiles/QVLImage.h"
#include "viewer/ImageViewGL.h"
#include "viewer/detail/BackgroundText.h"

namespace {

using namespace orvane;

class FuzzView : public QVLImageViewGL {
public:
    FuzzView() : QVLImageViewGL(nullptr) {}
    int getMonitorIndex() override { return 0; }
    void requestRedraw() override {}
};

/// Channels of one flat colour.
class FlatSource : public QVLImageProvider {
public:
    explicit FlatSource(int channels) : myChannels(channels) {}
    bool open(const std::string&, int, int) override { return true; }
    std::string getLastError() override { return {}; }
    int getWidth() override { return 16; }
    int getHeight() override { return 16; }
    int getTileWidth() override { return 16; }
    int getTileHeight() override { return 16; }
    bool readTile(int, int, Bitmap& bitmap, bool) override
    {
        for (int y = 0; y < bitmap.height; ++y)
            for (int x = 0; x < bitmap.width; ++x)
                for (int c = 0; c < bitmap.samplesPerPixel; ++c) bitmap.pixel(x, y)[c] = std::uint8_t(37 * c);
        return true;
    }
    bool readTileAt(int x, int y, Bitmap& bitmap) override { return readTile(x, y, bitmap, true); }
    bool readLevel(Bitmap&, int, int) override { return false; }
    int getBitsPerSample() override { return 8; }
    int getSamplesPerPixel() override { return myChannels; }
    bool hasAlpha() override { return false; }
    bool isNColor() override { return myChannels > 4; }
    bool isCMYK() override { return myChannels >= 4; }
    float getResolution() override { return 0; }
    float getMaxSampleValue() override { return 256; }

private:
    int myChannels;
};

// Names the markup can carry whole: UTF-8 without control characters.
bool xmlSafe(const std::string& name)
{
    for (unsigned char c : name)
        if (c < 0x20 || c >= 0x80) return false;
    return true;
}

void quiet(void*, const char*, ...) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The tiled image says on standard error that it goes, once an input.
    orvane::fuzz::closeTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16)) return -1;
    const std::string text(reinterpret_cast<const char*>(data), size);
    xmlSetGenericErrorFunc(nullptr, quiet);

    float colour[4] = {0, 0, 0, 0};
    const detail::BackgroundKind kind = detail::parseBackgroundText(text, colour);
    if (kind == detail::BackgroundKind::colour || kind == detail::BackgroundKind::shortText)
        for (float c : colour)
            if (!std::isfinite(c)) __builtin_trap();

    // The same bytes, one channel name a line.
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= text.size() && names.size() < 32) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    FlatSource source(int(names.size()));
    FuzzView view;
    view.image = std::make_unique<QVLImage>();
    view.image->provider = &source;
    view.image->fullWidth = view.image->fullHeight = 16;
    view.channelNames = names;
    const std::string markup = view.getPixelInfoMarkup(3, 4, true);
    bool safe = true;
    for (const std::string& name : names) safe = safe && xmlSafe(name);
    if (safe) {
        xmlDocPtr doc = xmlReadMemory(markup.data(), int(markup.size()), nullptr, nullptr, XML_PARSE_NONET);
        if (!doc) __builtin_trap();
        for (xmlNodePtr field = xmlDocGetRootElement(doc)->children; field; field = field->next) {
            int attributes = 0;
            for (xmlAttrPtr a = field->properties; a; a = a->next) ++attributes;
            if (attributes > 3) __builtin_trap();
        }
        xmlFreeDoc(doc);
    }
    (void)view.getPixelInfoMarkup(3, 4, false);
    return 0;
}
