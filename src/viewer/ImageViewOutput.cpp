// QVLImageViewGL's outputs that leave the screen: the description of one
// pixel's channel values and the rendering of the whole image into a file.

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/XmlDoc.h"
#include "shell/PageChannel.h"
#include "tiles/OSWindow.h"
#include "tiles/QVLImage.h"
#include "tiles/TileRenderer.h"
#include "viewer/ImageViewGL.h"

namespace orvane {

namespace {

// Process and RGB channels are listed even at 0; other (spot) channels only
// when they carry ink.
bool alwaysListed(const std::string& name)
{
    for (const char* known : {"Cyan", "CYAN", "Magenta", "MAGENTA", "Yellow", "YELLOW", "Black", "BLACK", "RED", "Red",
                              "GREEN", "Green", "BLUE", "Blue"})
        if (name == known) return true;
    return false;
}

std::string boxed(const std::string& elements, int width, int height)
{
    return "<pixelDesc boxWidth='" + std::to_string(width) + "' boxHeight='" + std::to_string(height) + "'>" +
           elements + "</pixelDesc>";
}

} // namespace

std::string QVLImageViewGL::getPixelInfoMarkup(int x, int y, bool markup)
{
    if (!image) return {};
    QVLImageProvider* provider = image->getProvider();
    const int providerChannels = provider ? provider->getSamplesPerPixel() : 0;
    const int rows = std::min(int(channelNames.size()), providerChannels);
    if (rows <= 0) return markup ? boxed("<textField width='140' text='  no channels'/>", 140, 30) : std::string();

    std::vector<float> values(std::size_t(std::max(providerChannels, rows)), 0.0f);
    ChannelValues out{values.data(), int(values.size())};
    if (!image->getPixel(x, y, out))
        return markup ? boxed("<textField width='140' text='no pixel data'/>", 130, 30) : std::string();

    const bool bytes = channelNames.front() == "RED" || channelNames.front() == "Red";
    std::string elements, lines;
    int width = 120, shown = 0;
    for (int c = 0; c < rows; ++c) {
        const std::string& name = channelNames[std::size_t(c)];
        // Float images may hold values beyond the range, or none (NaN).
        const float raw = values[std::size_t(c)];
        const float v = raw >= 0.0f ? std::min(raw, 1.0f) : 0.0f;
        const int number = bytes ? int(v * 255.0f) : int(v * 100.0f + 0.5f);
        if (number == 0 && !alwaysListed(name)) continue;
        const std::string text = std::to_string(number);
        // Names come from image files: as attribute text they cannot end the
        // attribute or add one.
        elements += "<textField align='right' width='50' text='" + text + "%'/>";
        elements += "<textField endl='true' text=' " + escapeAttribute(name) + "'/>";
        lines += name + "=" + text + "\n";
        width = std::max(width, int(name.size()) * 7 + 81);
        ++shown;
    }
    return markup ? boxed(elements, width, 16 + 12 * shown) : lines;
}

void QVLImageViewGL::drawOverlayForFileTile(TileRenderer& renderer)
{
    if (!overlayCallback) return;
    // The tile's pixels in image coordinates: the file's scale over the
    // full-size image, the tile's corner in the level the file is made of.
    const float scale = renderer.fileRenderScale > 0 ? renderer.fileRenderScale : 1.0f;
    const int level = image && image->getProvider() ? image->getProvider()->getLevel() : 0;
    const float levelScale = float(1 << std::clamp(level, 0, 30));
    const float originX = float(renderer.fileTileX) * levelScale;
    const float top = float(renderer.fileTileY) * levelScale;
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::shared_ptr<ShellView> self = weak_from_this().lock();
    if (!self) return;
    overlayCallback(self, true, int(overlayRect[0]), int(overlayRect[1]), int(overlayRect[2]), int(overlayRect[3]),
                    overlayFlag, 0, 0, originX, top, scale, 72.0f, identity);
}

bool QVLImageViewGL::renderIntoFile(const std::string& path, int width, int height, int* percentDone,
                                    bool withOverlays)
{
    TileRenderer* renderer = getRenderer();
    if (!renderer) {
        debugPrint(stderr, "no image or renderer\n");
        return false;
    }
    const std::shared_ptr<qvlViewerObject> self = weak_from_this().lock();
    if (!self) return false;
    bool rendered = false;
    int total = 0, left = 0;
    {
        const CurrentContext current = currentContextFor("renderIntoFile");
        if (!current) return false;
        // Annotations are drawn into the rendered tiles as they are on screen.
        if (withOverlays)
            renderer->setOverlayCallback(self, [](void* context, TileRenderer& r, const std::string&) {
                static_cast<QVLImageViewGL*>(static_cast<qvlViewerObject*>(context))->drawOverlayForFileTile(r);
            });
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        rendered = image->renderIntoFile(path, width, height, &total, &left);
        glPopAttrib();
        renderer->setOverlayCallback(nullptr, nullptr);
    }
    if (percentDone && total != 0) *percentDone = int(double(total - left) / double(total) * 100.0);

    // The tiles that were not there are fetched as a frame's missing ones
    // are, so that a later rendering finds them.
    QVLImageProvider* provider = rendered ? nullptr : image->getProvider();
    const std::vector<std::string>* failed = provider ? provider->getMissingTiles() : nullptr;
    if (failed && !failed->empty()) {
        if (failedTilesCallback && failedTilesOwner) {
            debugPrint(stderr, "Handling failed tiles in QVLImageViewGL::renderIntoFile, left=%d out of %d\n", left,
                       total);
            failedTilesCallback(failedTilesOwner, *failed);
        }
        if (tileFetch) tileFetch(tileSource, *failed);
    }
    // A long rendering leaves the window's messages waiting.
    if (qvlOSWindow* window = getOSWindow()) window->pumpMessages(200);
    return rendered;
}

} // namespace orvane
