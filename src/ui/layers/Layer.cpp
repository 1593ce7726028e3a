/*
 * Answers a layer's geometry questions and draws text at an OpenGL raster position. The methods
 * lock the weak master on each call and, once it is gone, fall back to the layer's own viewport
 * and to unflipped drawing.
 */
#include "ui/layers/Layer.h"

#include "ui/detail/GL.h"

#include "ui/layers/LayerMaster.h"
#include "ui/layers/Viewport.h"
#include "ui/text/Fonts.h"

namespace orvane {

qvlLayer::qvlLayer(const std::shared_ptr<qvlLayerMaster>& master) : checkUIThread(master), mMaster(master) {}

void qvlLayer::preloadFonts(const std::string&, int size)
{
    getCachedFontRecord(size, false, false);
    getCachedFontRecord(size, true, false);
    getCachedFontRecord(size, false, true);
}

bool qvlLayer::isFlipped() const
{
    const std::shared_ptr<qvlLayerMaster> master = mMaster.lock();
    return master && master->flipped();
}

qvlViewportRect* qvlLayer::getViewportRect()
{
    const std::shared_ptr<qvlLayerMaster> master = mMaster.lock();
    if (master && master->getViewerInstance()) return master->getViewportRect();
    return &mOwnViewport;
}

qvlRect qvlLayer::getRect() const
{
    const std::shared_ptr<qvlLayerMaster> master = mMaster.lock();
    if (!master) return mOwnViewport.rect; // the master outlives its layers while they draw
    if (!master->flipped() && mUseViewRect != 0) return master->layerRect();
    return master->viewRect();
}

void qvlLayer::drawText(int x, int y, const std::string& text, const uiColor& colour, int size)
{
    const qvlFont* font = getCachedFont(size, false, false);
    if (!font) return;
    const qvlViewportRect* record = getViewportRect();
    const qvlRect& view = record->rect;
    // Both sizes are divisors below.
    if (view.width() == 0 || view.height() == 0) return;
    setGLViewportForRect(*record, view);
    const double nx = 2.0 * (double(x) - view.left) / view.width() - 1.0;
    // The raster position is the baseline, so the ascender is added to the line's top, and y is
    // turned over because GL counts upwards. With a view 600 high at top 0, ascender 10 and y 20,
    // this gives 2 * 570 / 600 - 1 = 0.9.
    const double ny = 2.0 * (view.height() - (double(font->ascender()) + double(y) - view.top)) / view.height() - 1.0;
    // FTGL 2.4's pixmap fonts take the raster colour, which glRasterPos
    // latches: the colour comes first.
    glColor4f(colour.red, colour.green, colour.blue, colour.alpha);
    glRasterPos2f(GLfloat(nx), GLfloat(ny));
    // A negative vertical zoom turns the glyph pixmaps over. The zoom is lasting GL state, hence
    // the reset after rendering.
    glPixelZoom(1.0f, isFlipped() ? -1.0f : 1.0f);
    font->render(text.c_str());
    glPixelZoom(1.0f, 1.0f);
}

} // namespace orvane
