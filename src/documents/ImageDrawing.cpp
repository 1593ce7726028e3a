// An image document in its layout cell: its geometry, its drawing with
// paper, frames, veil and progress, the "Initializing..." cell, and the
// mouse over the cell.

#include <GL/glew.h>

#include <cmath>
#include <cstdio>

#include "documents/ImageDocument.h"
#include "documents/SpotChannels.h"
#include "session/ProofImage.h"
#include "shell/PageChannel.h"
#include "tiles/QVLImage.h"
#include "tiles/TileRenderer.h"
#include "ui/layers/AnnotationsLayer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/layers/Viewport.h"

namespace orvane {

namespace {

/// The view the cell shows: the image's, or its 3D view in the FX view.
struct ActiveView {
    // At most one of the two pointers is set: the cell fills either image or object. When both are
    // null the bool test is false, and size, setViewRect, draw and handleMouse must not be called,
    // since they go through object whenever image is null.
    ImageDocumentView* image = nullptr;
    ObjectDocumentView* object = nullptr;
    explicit operator bool() const { return image || object; }
    std::array<int, 2> size() const { return image ? image->getViewSize() : object->getViewSize(); }
    void setViewRect(const qvlRect& rect) const { image ? image->setViewRect(rect) : object->setViewRect(rect); }
    std::array<float, 4> background() const
    {
        // Falls back to opaque white when neither view is set, unlike the other accessors, which
        // need one.
        return image ? image->getBackgroundColor() : object ? object->getBackgroundColor() : std::array{1.f, 1.f, 1.f, 1.f};
    }
    bool draw(int x, int y) const { return image ? image->draw(x, y) : object->draw(x, y); }
    bool handleMouse(int type, int x, int y, int sx, int sy) const
    {
        return image ? image->handleMouse(type, x, y, sx, sy) : object->handleMouse(type, x, y, sx, sy);
    }
};

// The right and bottom edges are exclusive, so a point on the border between two adjoining cells
// belongs to one of them. With left 0 and right 100, x = 99 is inside and x = 100 is not.
bool contains(const qvlRect& rect, int x, int y)
{
    return rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
}

// Corners are in the coordinates of the current matrices. After identityMatrices, -1 to 1 spans
// the whole viewport, which is how the callers fill, frame or veil a rectangle they have just set
// as the viewport.
void fillSquare(float x0, float y0, float x1, float y1, float z = 0.0f)
{
    glBegin(GL_QUADS);
    glVertex3f(x0, y0, z);
    glVertex3f(x1, y0, z);
    glVertex3f(x1, y1, z);
    glVertex3f(x0, y1, z);
    glEnd();
}

void identityMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

/// Grey squares of 8 pixels under an image printed on a substrate, so its
/// transparent parts show as such.
void drawCheckerboard(double width, double height)
{
    // Counts squares in pairs, two of 8 pixels per 16. A width of 160 gives 20 columns, and a side
    // under 16 pixels gives none, so nothing is drawn.
    const int columns = 2 * int(std::floor(width / 16.0));
    const int rows = 2 * int(std::floor(height / 16.0));
    if (columns <= 0 || rows <= 0) return;
    // The viewport is 2 units wide, so 8 pixels are 8 * 2 / width units. At width 160 a step is
    // 0.1, and 20 columns span the 2 units exactly.
    const float stepX = float(16.0 / width), stepY = float(16.0 / height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const float grey = (column + row) % 2 == 0 ? 0.4f : 0.6f;
            glColor4f(grey, grey, grey, 1.0f);
            // Rows from the cell's top, as the squares lie in window pixels.
            const float left = -1.0f + column * stepX, top = 1.0f - row * stepY;
            fillSquare(left, top - stepY, left + stepX, top);
        }
}

} // namespace

// Stores the cell's rectangle first, even when the layout, master or view is not there yet,
// because drawing and the progress overlays read imageRect. The size then goes to the views, and
// to the renderer's side once the set-up has got that far.
void qvlImg::setImageRect(double top, double left, double bottom, double right)
{
    Guard guard(*this);
    imageRect = {top, left, bottom, right};
    const auto layout = owner.lock();
    const auto master = layerMaster.lock();
    if (!layout || !master || !imageView) return;
    const int width = int(right - left), height = int(bottom - top);
    imageView->resize(width, height);
    if (objectView) objectView->resize(width, height);
    // In any other set-up state the new size stays with imageRect and the views; the image's
    // viewport size, the layer rectangle and the layout's attachment are left alone.
    if (setupState != 14) return;
    if (QVLImage* image = imageView->getImage()) {
        image->viewportWidth = width;
        image->viewportHeight = height;
    }
    master->setLayerRect(imageRect);
    if (imageView->isFitToWindow()) imageView->setZoom(-1.0f);
    const auto image = self();
    // Calls into the owner must not run under the document lock, so this one is queued until the
    // outermost guard is released. The captured shared pointers keep layout and image alive until
    // then.
    callOutside([layout, image] { layout->attachImageView(image); });
}

// Paints in a fixed order, each step over the one before: paper or checkerboard, image, frame,
// veil, progress. The colours are brought up to date first, and the viewport record is left
// holding the painted rectangle, which handleMouse later tests clicks against.
void qvlImg::drawInLayout(int x, int y, bool withColorPatch)
{
    Guard guard(*this);
    // Cleared before anything can return early, so a frame that is abandoned does not leave the
    // previous frame's true behind.
    drawnWhole = false;
    const auto layout = owner.lock();
    const auto master = layerMaster.lock();
    const auto annotations = master ? master->getAnnotationsLayer() : nullptr;
    const bool veiled = annotations && annotations->hasCurrentNodeItems();

    glDisable(GL_DEPTH_TEST);
    identityMatrices();
    // Spots are set up before the colours are refreshed, so that a read-back due after
    // spotDefinitionsChanged sees the new definitions.
    setupSpotChannels();
    refreshChannelColors();

    ActiveView active;
    if (layout && layout->fxViewOn() && fxOn && objectView)
        active.object = objectView.get();
    else
        active.image = imageView.get();

    qvlViewportRect* record = getViewportRect();
    // The order is top, left, bottom, right. For a cell 400 wide and 300 high at x = 100, y = 50
    // this is 50, 100, 350, 500.
    const qvlRect cell{double(y), double(x), y + imageRect.height(), x + imageRect.width()};
    bool complete = true;
    bool paint = true;
    if (!active) {
        if (dropTarget || filler) {
            record->rect = cell;
            setGLViewportForRect(*record, cell);
        }
        // complete stays true when there is nothing to paint with, so this path asks for no
        // further frame at the end.
        paint = false;
    } else if (active.image && (!active.image->getImage() || !active.image->getImage()->getRenderer())) {
        record->rect = cell;
        setGLViewportForRect(*record, cell);
        paint = false;
    }

    if (paint) {
        if (active.image && showSecondImage) {
            // In a compare, the other image's view is drawn into this cell in place of the image's
            // own. If the other image has gone, the own view is drawn as usual.
            if (const auto second = secondImage.lock()) {
                if (!second->imageView) {
                    debugPrint(stderr, "No view to render\n");
                    return;
                }
                active.image = second->imageView.get();
            }
        }
        // The painted area takes the size of the view on show, not of imageRect; with a second
        // image the two can differ. The record follows it, so the mouse test matches what was
        // painted.
        const auto [viewWidth, viewHeight] = active.size();
        const qvlRect viewRect{double(y), double(x), double(y + viewHeight), double(x + viewWidth)};
        record->rect = viewRect;
        active.setViewRect(viewRect);
        setGLViewportForRect(*record, viewRect);

        const ProofImage* proof = findProofImage(layout);
        if (proof && !proof->substrateURL.empty()) {
            drawCheckerboard(viewRect.width(), viewRect.height());
        } else {
            const auto colour = active.background();
            glColor4f(colour[0], colour[1], colour[2], colour[3]);
            fillSquare(-1, -1, 1, 1);
        }
        if (veiled) {
            // Depth writes must be on for the clear to reach the depth buffer. Starting from 1.0,
            // the depths written while drawing decide further down where the veil may cover the
            // image.
            glDepthMask(GL_TRUE);
            glClearDepth(1.0);
            glDepthFunc(GL_LESS);
            glClear(GL_DEPTH_BUFFER_BIT);
            glDisable(GL_DEPTH_TEST);
        }
        if (!sourceProfileMissing && !filesDownloading) {
            // Window y runs down from the top while the view wants its distance from the bottom.
            // In a window 800 high, a view 300 high at y = 50 lies 450 from the bottom.
            const int fromBottom = int(record->windowRect.height()) - y - viewHeight;
            complete = active.draw(x, fromBottom);
            // The view may leave its own matrices behind; the patch, frame and veil that follow
            // count on identity.
            identityMatrices();
            if (withColorPatch && layout && layout->colorReadoutSet()) layout->drawColorPatch(self());
        } else {
            // Paper alone is shown while files are awaited or the source profile is missing, and
            // another frame is requested so the image appears once it can.
            complete = false;
        }
    }

    // The frame: the drop target's, else the selection's among several images.
    bool framed = false;
    // The drop target's yellow frame takes precedence over the green selection frame, which needs
    // the highlight setting and at least two images in the layout.
    if (dropTarget) {
        glLineWidth(16.0f);
        glPointSize(16.0f);
        glColor4f(1.0f, 1.0f, 0.0f, 0.7f);
        framed = true;
    } else if (layout && layout->imageHighlightSetting() && isSelectedImage(layout) && layout->imageCount() >= 2) {
        glLineWidth(8.0f);
        glPointSize(8.0f);
        glColor4f(0.0f, 0.8f, 0.0f, 0.7f);
        framed = true;
    }
    if (framed) {
        const qvlRect frame{double(y), double(x), y + imageRect.height() + 1, x + imageRect.width() + 1};
        setGLViewportForRect(*record, frame);
        identityMatrices();
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        fillSquare(-1, -1, 1, 1);
        // Polygon mode and line width are global GL state. Left at GL_LINE, the veil below and
        // later fills would be drawn as outlines.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glLineWidth(1.0f);
        glPointSize(1.0f);
    }

    if (veiled) {
        // The frame may have moved the viewport to a slightly larger rectangle; this goes back to
        // the recorded one, which the frame did not change.
        setGLViewportForRect(*record, record->rect);
        identityMatrices();
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(0.8f, 0.8f, 0.8f, 0.4f);
        // With identity matrices and the default depth range, z = 0.5 becomes depth 0.75. Under
        // GL_LESS the veil greys pixels whose stored depth is greater, such as the cleared 1.0,
        // and leaves clear whatever was drawn at 0.75 or nearer.
        fillSquare(-1, -1, 1, 1, 0.5f);
        glDisable(GL_DEPTH_TEST);
    }

    if (progress && active.image) {
        QVLImage* image = active.image->getImage();
        QVLImageProvider* source = image ? image->getProvider() : nullptr;
        const std::vector<std::string>* missing = source ? source->getMissingTiles() : nullptr;
        // Three or fewer missing tiles show no indicator. Above that the value is the number of
        // tiles still missing, hence no percent sign.
        if (missing && missing->size() > 3) {
            progress->setValue(int(missing->size()));
            progress->setShowPercentSign(false);
            progress->setEnabled(true);
            progress->drawPercent(imageRect);
        }
    }
    // The spot-colour update's progress shows whether or not the tiles' does.
    if (imageProgress && active.image) imageProgress->drawPercent(imageRect);

    const QVLImage* tiled = active.image ? active.image->getImage() : nullptr;
    // An image view must also have drawn at least one tile to count as whole; for the 3D view a
    // complete draw is enough.
    drawnWhole = paint && complete && (!active.image || (tiled && tiled->tilesDrawn > 0));
    // Another frame only while it would show more: tiles still being
    // coloured, or files still awaited.
    if (!complete && master) master->setNeedsDisplayLater();
}

void qvlImg::drawInitialising(double top, double left, double bottom, double right)
{
    Guard guard(*this);
    drawnWhole = false;
    const qvlRect cell{top, left, bottom, right};
    setGLViewportForRect(*getViewportRect(), cell);
    glDisable(GL_DEPTH_TEST);
    identityMatrices();
    glColor4f(1, 1, 1, 1);
    fillSquare(-1, -1, 1, 1);
    if (initOverlay && !initOverlay->getStatusText().empty()) initOverlay->drawInCell(cell);
}

// A right press is answered for any image under the pointer. Everything else goes to the selected
// image alone, where the view has first refusal and what it leaves becomes panning. Layout calls
// are queued, as the document lock is held here.
bool qvlImg::handleMouse(int type, int x, int y, int screenX, int screenY)
{
    Guard guard(*this);
    const auto layout = owner.lock();
    if (!imageView || !layout) return false;
    ActiveView active;
    if (layout->fxViewOn() && fxOn && objectView)
        active.object = objectView.get();
    else
        active.image = imageView.get();
    const bool inside = contains(getViewportRect()->rect, x, y);
    const bool selected = isSelectedImage(layout);
    const auto image = self();
    const std::string select = "selectImgById(" + idText + ")";

    if (type == 4) {
        if (!inside) return false;
        callOutside([layout, image, x, y] { layout->buildImageContextMenu(image, x, y); });
        if (!selected) callOutside([layout, select] { layout->addDelayedAction(select); });
        return true;
    }
    if (!selected) {
        // A press on an unselected image asks for its selection but is reported as unhandled, and
        // it starts no drag.
        if (type == 0 && inside) callOutside([layout, select] { layout->addDelayedAction(select); });
        return false;
    }
    if (active.handleMouse(type, x, y, screenX, screenY)) return true;
    switch (type) {
    case 0:
        if (!inside) return false;
        dragging = true;
        lastDragX = x;
        lastDragY = y;
        return true;
    case 1:
        dragging = false;
        // Ends the drag wherever the pointer is, and reports the release as unhandled.
        return false;
    case 2:
        if (!dragging) return false;
        // The vertical difference is reversed because window y grows downwards. Moving from (100,
        // 200) to (110, 190) pans by (10, 10). There is no test for being inside, so a drag goes
        // on beyond the cell's edge.
        imageView->pan(x - lastDragX, lastDragY - y);
        lastDragX = x;
        lastDragY = y;
        return true;
    default:
        return false;
    }
}

void qvlImg::deactivate()
{
    Guard guard(*this);
    const auto master = layerMaster.lock();
    if (master) master->clearTextureRequests();
    setNavigationVisible(false);
    deselectAnnotations();
    // The panel's name is looked up when the queued call runs, not when it is queued.
    if (const auto layout = owner.lock()) callOutside([layout] { layout->removeGroup(layout->currentPanelName()); });
}

void qvlImg::setupSpotChannels()
{
    Guard guard(*this);
    if (owner.expired() || !spotChannelsPending) return;
    if (QVLImage* image = imageView ? imageView->getImage() : nullptr) image->setupSpotChannels();
    // The request is used up even if there is no image to pass it to; without an owner the method
    // returns earlier and it stays pending.
    spotChannelsPending = false;
}

// Both outputs are written after the last check, so a false result leaves the caller's strings
// untouched.
bool qvlImg::spotChannelDefinitions(int index, std::string& name, std::string& definitions)
{
    Guard guard(*this);
    if (index < 0 || std::size_t(index) >= channelNames.size()) return false;
    if (!isImageSpotChannel(*this, index, channelNames[std::size_t(index)])) return false;
    QVLImage* image = imageView ? imageView->getImage() : nullptr;
    const std::string* path = image && image->provider ? image->provider->getSpotDefinitionsPath() : nullptr;
    if (!path) return false;
    name = channelNames[std::size_t(index)];
    definitions = *path;
    return true;
}

void qvlImg::spotDefinitionsChanged(bool rebuildPanel)
{
    Guard guard(*this);
    if (QVLImage* image = imageView ? imageView->getImage() : nullptr)
        if (TileRenderer* renderer = image->getRenderer()) renderer->setSpotDefinitionsChanged(true);
    spotChannelsPending = true;
    channelColorsDirty = true;
    // Combined with the earlier value, so a call without a rebuild does not cancel one already
    // asked for before the next frame.
    refreshChannelsPanel = refreshChannelsPanel || rebuildPanel;
}

void qvlImg::channelColoursChanged(bool rebuildPanel)
{
    Guard guard(*this);
    channelColorsDirty = true;
    refreshChannelsPanel = refreshChannelsPanel || rebuildPanel;
}

bool qvlImg::readBackChannelColour(int index, ChannelColor& colour)
{
    Guard guard(*this);
    if (channelColorsDirty) return false;
    // An index out of range still returns true, with an empty colour; false is kept for a
    // read-back that is due, telling the caller to ask again later.
    colour = index >= 0 && std::size_t(index) < channelColors.size() ? channelColors[std::size_t(index)] : ChannelColor{};
    return true;
}

namespace {

// A colour list's channel value, as the lists hold them.
std::string colourText(double value)
{
    char buffer[32];
    // Gives six decimals, so 0.5 is held as "0.500000".
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

} // namespace

// The two lists are treated differently: the entry in channelColorsRGB is replaced whole, alpha
// included, while in channelColors just R, G and B change and other keys stay. Neither list grows,
// so an index past one list's end still updates the other.
void qvlImg::setChannelDisplayColour(int index, float red, float green, float blue, float alpha)
{
    Guard guard(*this);
    if (index < 0) return;
    const std::size_t at = std::size_t(index);
    if (at < channelColorsRGB.size())
        channelColorsRGB[at] = {{"R", colourText(red)},
                                {"G", colourText(green)},
                                {"B", colourText(blue)},
                                {"A", colourText(alpha)}};
    if (at < channelColors.size()) {
        channelColors[at]["R"] = colourText(red);
        channelColors[at]["G"] = colourText(green);
        channelColors[at]["B"] = colourText(blue);
    }
}

void qvlImg::renameChannel(int index, const std::string& name, double red, double green, double blue)
{
    // The frame reads the names under the lock; a page's answer renames on the main thread.
    Guard guard(*this);
    if (index < 0 || std::size_t(index) >= channelNames.size()) return;
    const std::size_t at = std::size_t(index);
    channelNames[at] = name;
    // Entries added on the way stay empty: with 4 entries and index 5 the list grows to 6, and
    // entry 4 has no colour keys.
    if (at >= channelColorsRGB.size()) channelColorsRGB.resize(at + 1);
    channelColorsRGB[at]["R"] = colourText(red);
    channelColorsRGB[at]["G"] = colourText(green);
    channelColorsRGB[at]["B"] = colourText(blue);
}

} // namespace orvane
