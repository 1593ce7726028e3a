/*
 * Draws a picture widget on a layer with OpenGL and picks the picture from the widget's state.
 * Files or ready bitmaps are loaded into one slot per state; takeState chooses the current picture
 * and its neutral companion from those slots, and draw paints the neutral one first and the tinted
 * one over it. Each of the two has its own texture slot, reused from frame to frame while its
 * bitmap is the same object. Hit tests rest on view and image rectangles that saveFrame derives
 * afresh from position, offset and display scale. Loading, state changes and release check that
 * they run on the UI thread.
 */
#include "ui/widgets/LayerWidget.h"

#include <algorithm>
#include <cmath>

#include "foundation/Path.h"
#include "shell/PageChannel.h"
#include "shell/ViewerPorts.h"
#include "tiles/Bitmap.h"
#include "tiles/GLHelperFuncs.h"
#include "tiles/OSBitmap.h"
#include "ui/detail/GL.h"
#include "ui/layers/Factories.h"
#include "ui/layers/Layer.h"
#include "ui/layers/LayerMaster.h"
#include "ui/layers/Viewport.h"
#include "ui/objects/UIObject.h"
#include "ui/objects/UIScale.h"
#include "ui/renders/TextureRegistry.h"

namespace orvane {

namespace {

// A missing picture or bitmap counts as size 0, which drawTexture takes as nothing to draw and
// loadStateImages as no size to derive a frame from.
int pictureSide(const qvlWidgetImage& image, bool width)
{
    const Bitmap* bitmap = image.picture ? image.picture->bitmap.get() : nullptr;
    if (!bitmap) return 0;
    return width ? bitmap->width : bitmap->height;
}

// The drawing copy at that size, tinted; none when the size is empty or the
// picture has no pixels. The copy is the picture's own and stays until the
// size or the tint changes.
std::shared_ptr<Bitmap> drawingBitmap(qvlWidgetImage& image, int width, int height, float red, float green,
                                      float blue)
{
    if (width <= 0 || height <= 0) return nullptr;
    image.drawing.resampleBitmap(width, height, red, green, blue, 1.0f);
    std::shared_ptr<Bitmap> out = image.drawing.output();
    // The result is checked against the requested size because drawTexture takes its row and
    // column counts from it.
    if (!out || !out->data || out->width != width || out->height != height) return nullptr;
    return out;
}

} // namespace

int qvlWidgetImage::width() const { return pictureSide(*this, true); }
int qvlWidgetImage::height() const { return pictureSide(*this, false); }

bool loadWidgetImage(const std::string& file, std::shared_ptr<qvlWidgetImage>& slot, int rotation)
{
    if (file.empty()) return false;
    std::string path = file;
    // Asset names were written for a file system that ignores case.
    if (!myPath(path).isFile())
        if (std::string found = findFileIgnoringCase(myPath(path).fullPath()); !found.empty()) path = found;
    std::shared_ptr<Bitmap> bitmap = loadBitmapFile(path);
    if (!bitmap) return false;
    // The turn comes before the bitmap is handed on: the picture and the drawing copy share this
    // one bitmap, so both see the rotated pixels.
    rotateBitmap(*bitmap, rotation);
    auto image = std::make_shared<qvlWidgetImage>();
    auto picture = std::make_shared<qvlOSBitmapWin32>();
    const bool taken = picture->load(bitmap, false);
    image->picture = std::move(picture);
    image->drawing.setSource(bitmap);
    slot = std::move(image);
    return taken;
}

// Fills only the up slot. A null bitmap or a failed load returns before any member changes, so the
// old picture stays. The picture on screen changes at once only in the up state; in another state
// it appears when takeState next selects up.
bool qvlLayerWidget::loadPicture(const std::shared_ptr<Bitmap>& bitmap, bool makeDeviceBitmap)
{
    checkUIThread();
    auto image = std::make_shared<qvlWidgetImage>();
    auto picture = std::make_shared<qvlOSBitmapWin32>();
    if (!bitmap || !picture->load(bitmap, makeDeviceBitmap)) return false;
    image->picture = std::move(picture);
    image->drawing.setSource(bitmap);
    mUp = image;
    if (mState == kStateUp) mCurrentImage = mUp;
    return true;
}

qvlLayerWidget::qvlLayerWidget(const std::shared_ptr<qvlLayerMaster>& master)
    : qvlLayerItem(master), mTextureMode(toolkitSwitches().layerWidgetDefault)
{
}

qvlLayerWidget::~qvlLayerWidget() { qvlLayerWidget::release(); }

// Empties the slot and settles its texture name with the registry: release for a name whose
// context still exists, forget for one that went with its context. A slot with name 0 is merely
// reset, so dropping it twice does no harm.
void qvlLayerWidget::dropTexture(qvlWidgetTexture& slot, bool deleteName)
{
    if (slot.name != 0) {
        if (deleteName)
            textureRegistry().release(slot.name);
        else
            textureRegistry().forget(slot.name);
    }
    slot = {};
}

void qvlLayerWidget::release()
{
    checkUIThread();
    mImageName.clear();
    // A context that went with its window took the names along: deleting
    // them now would hit whatever context is current.
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const bool deleteNames = !(master && master->glContextGone());
    dropTexture(mMainTexture, deleteNames);
    dropTexture(mNeutralTexture, deleteNames);
    qvlLayerItem::release();
}

// Sets the frame's size, not its place: left and top stay, and right and bottom follow from the
// given width and height. The third argument is ignored.
void qvlLayerWidget::setOffset(int width, int height, bool)
{
    checkUIThread();
    mFrame.right = mFrame.left + width;
    mFrame.bottom = mFrame.top + height;
}

// Scales the frame about its centre, not its corner. A frame from 100 to 140 at scale 2 gets left
// = 100 - (80 - 40) / 2 = 80 and right = 160, so the middle stays at 120. Without a master the
// frame is returned unscaled.
qvlRect qvlLayerWidget::scaledFrame() const
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return mFrame;
    const double s = master->displayScale();
    const double w = mFrame.width(), h = mFrame.height();
    qvlRect r;
    r.left = mFrame.left - (w * s - w) / 2;
    r.top = mFrame.top - (h * s - h) / 2;
    r.right = r.left + w * s;
    r.bottom = r.top + h * s;
    return r;
}

std::array<float, 2> qvlLayerWidget::scaledChildOffset() const
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return mDrawOffset;
    const float s = master->displayScale();
    return {mDrawOffset[0] * s, mDrawOffset[1] * s};
}

void qvlLayerWidget::saveFrame(bool useProjected)
{
    checkUIThread();
    qvlLayerItem::saveFrame(useProjected);
    // Works on a copy, so switching to the projected coordinates and converting to the view leave
    // mPosition as it was.
    qvlViewPoint p = mPosition;
    if (useProjected && p.isImage) {
        p.x = p.projX;
        p.y = p.projY;
    }
    p.toViewCoordinates();
    const qvlRect frame = scaledFrame();
    const std::array<float, 2> offset = scaledChildOffset();
    // The rectangle starts at the position plus the scaled offset; scaledFrame gives only its
    // width and height here, its left and top are not used.
    mViewRect.left = double(p.x) + offset[0];
    mViewRect.top = double(p.y) + offset[1];
    mViewRect.right = mViewRect.left + frame.width();
    mViewRect.bottom = mViewRect.top + frame.height();

    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    qvlViewPoint topLeft(float(mViewRect.left), float(mViewRect.top), false, false, master);
    qvlViewPoint bottomRight(float(mViewRect.right), float(mViewRect.bottom), false, false, master);
    topLeft.toImageCoordinates();
    bottomRight.toImageCoordinates();
    // Only the two corners are converted to image coordinates. The initialiser follows qvlRect's
    // order of top, left, bottom, right, hence y before x.
    mImageRect = {topLeft.y, topLeft.x, bottomRight.y, bottomRight.x};
}

// Going over must not lose the state to return to: takeState overwrites mSavedState with the new
// state, so the earlier value is put back afterwards. From down, the widget shows over with
// mSavedState still down, and restoreState returns it to down.
void qvlLayerWidget::enterOverState()
{
    const int saved = mSavedState;
    setState(kStateOver);
    mSavedState = saved;
}

void qvlLayerWidget::restoreState() { setState(mSavedState); }

// A press selects the up state and letting go selects down, which is also the state
// loadStateImages starts a widget with state pictures in.
void qvlLayerWidget::press() { setState(kStateUp); }

void qvlLayerWidget::unpress() { setState(kStateDown); }

// Refreshes both rectangles first, so a moved or rescaled widget is tested where it is now, then
// uses the one in the point's own coordinates. Left and top belong to the widget, right and bottom
// do not: with left 10 and right 30, x = 10 hits and x = 30 misses, so two widgets side by side
// never both claim the shared edge.
bool qvlLayerWidget::hitTest(const qvlViewPoint& point)
{
    saveFrame(false);
    const qvlRect& r = point.isImage ? mImageRect : mViewRect;
    return r.left <= point.x && point.x < r.right && r.top <= point.y && point.y < r.bottom;
}

bool qvlLayerWidget::containsPoint(int x, int y, bool inView)
{
    return hitTest(qvlViewPoint(float(x), float(y), !inView, false, nullptr));
}

void qvlLayerWidget::repositionAfterDrag()
{
    setPosition(mPosition, false);
    setNeedsDisplay();
}

// Any state other than up, over and disabled yields the down picture, so the result may be an
// empty pointer but the reference is to a member and lives as long as the widget.
const std::shared_ptr<qvlWidgetImage>& qvlLayerWidget::stateImage(int state) const
{
    switch (state) {
    case kStateUp: return mUp;
    case kStateOver: return mOver;
    case kStateDisabled: return mDisabled;
    default: return mDown;
    }
}

void qvlLayerWidget::setState(int state)
{
    checkUIThread();
    if (takeState(state)) setNeedsDisplay();
}

// Changes the state without asking for a redraw; setState adds that. Returns false when the state
// is already set, which is why a reload has to reset mState to kNoState before choosing pictures.
bool qvlLayerWidget::takeState(int state)
{
    if (state == mState) return false;
    mState = state;
    mSavedState = state;
    const std::shared_ptr<qvlWidgetImage>* image = nullptr;
    const std::shared_ptr<qvlWidgetImage>* neutral = nullptr;
    switch (state) {
    case kStateUp: image = &mUp, neutral = &mUpNeutral; break;
    case kStateOver: image = &mOver, neutral = &mOverNeutral; break;
    case kStateDisabled: image = &mDisabled, neutral = &mDisabledNeutral; break;
    case kStateDown0:
    case kStateDown: image = &mDown, neutral = &mDownNeutral; break;
    default: break;
    }
    if (image) {
        // A state without a picture keeps the one shown before, so the widget doesn't vanish for
        // want of an optional disabled picture. The neutral one is replaced even by an empty
        // pointer, since a neutral of another state would not match.
        if (*image) mCurrentImage = *image;
        mCurrentNeutral = *neutral;
    }
    // Child objects are marked dirty on every real change of state, whether or not the picture
    // changed with it.
    for (const std::shared_ptr<qvlLayerItem>& child : mChildren)
        if (const auto object = std::dynamic_pointer_cast<qvlUIObject>(child)) object->markDirty();
    return true;
}

// Loads either the whole set of state pictures, with name as the common stem, or one file into the
// up slot. Up, down and over are required in the set; disabled and the neutral ones may be
// missing.
bool qvlLayerWidget::loadStateImages(const qvlRect& given, const std::string& name, bool stateImages, int rotation)
{
    checkUIThread();
    mImageName = name;
    if (stateImages) {
        struct Step {
            const char* suffix;
            std::shared_ptr<qvlWidgetImage>* slot;
            bool needed;
        };
        const Step steps[] = {
            {"_up.tif", &mUp, true},           {"_up_neutral.tif", &mUpNeutral, false},
            {"_down.tif", &mDown, true},       {"_down_neutral.tif", &mDownNeutral, false},
            {"_over.tif", &mOver, true},       {"_over_neutral.tif", &mOverNeutral, false},
            {"_disabled.tif", &mDisabled, false}, {"_disabled_neutral.tif", &mDisabledNeutral, false},
        };
        // The first required file that fails ends the load before the state and frame are touched.
        // For the stem "knob" the files tried are "knob_up.tif", "knob_up_neutral.tif" and so on,
        // in table order.
        for (const Step& step : steps)
            if (!loadWidgetImage(name + step.suffix, *step.slot, rotation) && step.needed) return false;
        // Chosen afresh: a reload in the same state shows the new pictures.
        mState = kNoState;
        setState(kStateDown);
    } else {
        if (!loadWidgetImage(name, mUp, rotation)) return false;
        mState = kNoState;
        setState(kStateUp);
    }
    qvlRect frame = given;
    // A given frame of zero width asks for the up picture's size in scaled UI units; left and top
    // are kept. Another width is taken as it is, height included.
    if (frame.right == frame.left && mUp && mUp->width() > 0) {
        frame.right = frame.left + ui::uiScaleInt(mUp->width());
        frame.bottom = frame.top + ui::uiScaleInt(mUp->height());
    }
    setFrame(frame, false, false);
    saveFrame(false);
    return true;
}

// Replaces the down slot only. The shown picture is held by mCurrentImage, which moves to the new
// one when takeState next selects down. Fails when the widget has no current picture yet.
bool qvlLayerWidget::setImageName(const std::string& file)
{
    checkUIThread();
    return mCurrentImage && loadWidgetImage(file, mDown, 0);
}

bool qvlLayerWidget::setImageName2(const std::string& file)
{
    checkUIThread();
    return mCurrentImage && loadWidgetImage(file, mDisabled, 0);
}

void qvlLayerWidget::draw()
{
    if (!mActive || !mCurrentImage) return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    drawFrame();
    qvlLayerItem::draw();
    // The turn comes after drawFrame and the base class's drawing, so it applies to the widget's
    // own pictures alone; the matrix pop below undoes it.
    glRotatef(-mRotation, 0, 0, 1);
    // The neutral picture goes underneath with a tint of 1, so it keeps its own colours, and is
    // skipped when it is the same object as the main one.
    if (mCurrentNeutral && mCurrentNeutral != mCurrentImage) drawTexture(mNeutralTexture, *mCurrentNeutral, 1, 1, 1);
    const uiColor& c = mLineColour;
    // The tint is the line colour times the brightness, capped at 1 per channel: brightness 1.5
    // with red 0.8 gives 1.2, drawn as 1.0.
    drawTexture(mMainTexture, *mCurrentImage, std::min(1.0f, mBrightness * c.red), std::min(1.0f, mBrightness * c.green),
                std::min(1.0f, mBrightness * c.blue));
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void qvlLayerWidget::drawFrame()
{
    // The pulse values carry the end of the line that ties the widget to
    // its label at the layer's right edge.
    if (!mPulse) return;
    saveFrame(false);
    if (mImageRect.width() == 0) return;
    const std::shared_ptr<qvlLayer> layer = getLayer();
    if (layer) mPulseValues[0] = float(layer->getRect().right);
    qvlViewPoint start = mPosition;
    start.toViewCoordinates();
    drawSelectionFrame(start.x, start.y, mPulseValues[0], mPulseValues[1], 2, {0.3f, 0.3f, 0.3f, 0.1f},
                       {0.3f, 0.3f, 0.3f, 1.0f});
}

// Leaves the slot's texture bound on success; the caller unbinds it. On failure nothing stays
// bound and the slot is empty, so the next draw tries again.
bool qvlLayerWidget::createTexture(qvlWidgetTexture& slot, const std::shared_ptr<Bitmap>& image, int, int)
{
    // Compared by object, not by content. The slot shares ownership of its bitmap, so the address
    // can't be reused by another bitmap while the slot holds it.
    if (slot.name != 0 && slot.image == image) {
        glBindTexture(GL_TEXTURE_2D, slot.name);
        return true;
    }
    dropTexture(slot, true);
    slot.name = textureRegistry().create();
    slot.image = image;
    glBindTexture(GL_TEXTURE_2D, slot.name);
    const GLenum error = GLHelperFuncs::create_texture_from(*image, GL_TEXTURE_2D, 0);
    if (error != 0) {
        debugPrint(stderr, "*** layerWidget texture creation: Problem creating texture: %s\n",
                   reinterpret_cast<const char*>(gluErrorString(error)));
        glBindTexture(GL_TEXTURE_2D, 0);
        dropTexture(slot, true);
        return false;
    }
    // GL's default minifying filter reads mipmap levels; the linear one needs only level 0.
    // Clamping keeps the filter from blending opposite edges of the picture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

// Draws one picture in either of two ways: as a textured quad scaled by GL, or as pixels copied
// straight to the window. Both narrow or widen the GL viewport for the drawing; no path returns
// between that and the last line, which puts the full viewport back.
void qvlLayerWidget::drawTexture(qvlWidgetTexture& slot, qvlWidgetImage& image, float red, float green, float blue)
{
    qvlViewPoint p = mPosition;
    p.toViewCoordinates();
    const std::shared_ptr<qvlLayer> layer = getLayer();
    qvlViewportRect* record = getViewportRect();
    qvlRect viewport = layer ? layer->getRect() : mFrameInsets.width() != 0 ? mFrameInsets : record->rect;
    const double margin = scaled(100);
    const float ySign = isFlipped() ? -1.0f : 1.0f;

    const qvlRect frame = scaledFrame();
    const double fw = frame.width(), fh = frame.height();
    const int bw = image.width(), bh = image.height();
    if (bw <= 0 || bh <= 0) return;
    const double xScale = fw / bw, yScale = fh / bh;
    const float alpha = float(mOpacity) / 255.0f;

    // The texture copy keeps the picture's own size, as the quad does the scaling. The pixel copy
    // is drawn one to one, so it is resampled to the frame's size in whole pixels first. The tint
    // is in the pixels either way.
    const std::shared_ptr<Bitmap> pixels =
        mTextureMode ? drawingBitmap(image, bw, bh, red, green, blue)
                     : drawingBitmap(image, truncToInt(fw), truncToInt(fh), red, green, blue);
    if (!pixels) return;
    const int W = pixels->width, H = pixels->height;

    if (mTextureMode) {
        std::array<float, 2> offset = scaledChildOffset();
        if (mMirrored) offset[0] = -offset[0];
        const double ox = offset[0], oy = offset[1];
        double boxW = std::abs(2 * ox) + W, boxH = std::abs(2 * oy) + H;
        double padX = 0, padY = 0;
        // Room for a turned picture; the box grows round the picture, whose
        // top-left corner stays at the position.
        if (!toolkitSwitches().widgetTextureDraw) {
            // Only the shorter side can grow, as d is less than the longer one. A 100 by 20
            // picture without offset gives d = 70.7, so padY = 25.4 and the box becomes 100 by
            // 70.7.
            const double d = std::max(boxW, boxH) / std::sqrt(2.0);
            if (boxH < d) {
                padY = (d - boxH) / 2;
                boxH = d;
            }
            if (d > boxW) {
                padX = (d - boxW) / 2;
                boxW = d;
            }
        }
        // The picture keeps its top-left corner at the position; the box
        // (room for the offset and for turning) grows round it. The viewport
        // is the box in whole pixels, and the quad sits in it exactly.
        const double picLeft = p.x + ox, picTop = p.y + oy;
        const double picRight = picLeft + xScale * W, picBottom = picTop + yScale * H;
        const double boxLeft = picLeft - xScale * padX, boxTop = picTop - yScale * padY;
        const qvlRect box{std::floor(boxTop), std::floor(boxLeft), std::ceil(boxTop + yScale * boxH),
                          std::ceil(boxLeft + xScale * boxW)};
        if (box.width() <= 0 || box.height() <= 0) return;
        setGLViewportForRect(*record, box);
        // Corners are measured from the rounded box, so a fractional position survives. With
        // picLeft 10.25, a scaled width of 100 and no padding or offset, the box runs from 10 to
        // 111 and x0 = 0.25 / 101 * 2 - 1 = -0.995. The y values are subtracted from 1 because
        // view rows count downwards and GL's upwards.
        const GLfloat x0 = GLfloat((picLeft - box.left) / box.width() * 2 - 1);
        const GLfloat x1 = GLfloat((picRight - box.left) / box.width() * 2 - 1);
        const GLfloat y1 = GLfloat(1 - (picTop - box.top) / box.height() * 2);
        const GLfloat y0 = GLfloat(1 - (picBottom - box.top) / box.height() * 2);
        glEnable(GL_TEXTURE_2D);
        if (createTexture(slot, pixels, W, H)) {
            setBlending(true);
            // White, because the tint is already in the pixels; the colour only brings in the
            // opacity, where 255 gives 1.
            glColor4f(1, 1, 1, alpha);
            glBegin(GL_TRIANGLE_STRIP);
            // Texture row 0 goes to y0, the picture's lower edge.
            glTexCoord2f(0, 0);
            glVertex2f(x0, y0);
            glTexCoord2f(1, 0);
            glVertex2f(x1, y0);
            glTexCoord2f(0, 1);
            glVertex2f(x0, y1);
            glTexCoord2f(1, 1);
            glVertex2f(x1, y1);
            glEnd();
            setBlending(false);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glDisable(GL_TEXTURE_2D);
    } else {
        const std::array<float, 2> offset = scaledChildOffset();
        const double ox = mMirrored ? -offset[0] : offset[0], oy = offset[1];
        // GL drops the whole glDrawPixels call when the raster position lies outside the clip
        // volume, so the viewport gets a margin on both sides. With a view 800 wide from 0, a
        // margin of 100 and a picture at -50, rasterX is 50 / 1000 * 2 - 1 = -0.9; without the
        // margin it would be -1.125 and nothing would show.
        const qvlRect widened{viewport.top, viewport.left - margin, viewport.bottom, viewport.right + margin};
        setGLViewportForRect(*record, widened);
        const double viewWidth = viewport.width(), viewHeight = viewport.height();
        if (viewHeight > 0 && viewWidth + 2 * margin > 0) {
            const double rasterX = (p.x - viewport.left + margin + ox) / (viewWidth + 2 * margin) * 2 - 1;
            double rowsBelow = viewHeight - (oy + p.y - viewport.top) - fh;
            int skip = 0;
            // A raster position below the viewport would be invalid: the rows
            // that lie below it are left out instead.
            if (rowsBelow < 0) {
                // In a view 600 high from 0, a picture 30 high whose top is at 590 has rowsBelow =
                // -20: the first 20 rows are skipped and the other 10 are drawn from the view's
                // bottom edge.
                skip = std::min(H, truncToInt(-rowsBelow));
                rowsBelow = 0;
            }
            const int rows = H - skip;
            if (rows > 0) {
                glRasterPos2f(GLfloat(rasterX), GLfloat(rowsBelow / viewHeight * 2 - 1));
                // A negative horizontal zoom draws leftwards from the raster position, which
                // mirrors the picture. The zoom is GL state, so it is set back to 1 after the
                // copy.
                glPixelZoom(mMirrored ? -1.0f : 1.0f, ySign);
                setBlending(true);
                glColor4f(red, green, blue, 1);
                glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
                // GL counts the row length in pixels, hence the division by 4 bytes, which lets
                // rows carry padding. It is reset to 0 afterwards, or later uploads would read
                // their rows with this length.
                glPixelStorei(GL_UNPACK_ROW_LENGTH, int(pixels->rowBytes / 4));
                glDrawPixels(W, rows, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data + std::int64_t(skip) * pixels->rowBytes);
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                setBlending(false);
                glPixelZoom(1, 1);
            }
        }
    }
    setGLViewportForRect(*record, record->rect);
}

// A factory registered with the toolkit takes precedence, so callers can receive a derived widget;
// the plain one is made only when none is registered.
std::shared_ptr<qvlLayerWidget> makeLayerWidget(const std::shared_ptr<qvlLayerMaster>& master)
{
    const ToolkitFactories record = toolkitFactories();
    if (record.layerWidget) return record.layerWidget(master);
    return std::make_shared<qvlLayerWidget>(master);
}

} // namespace orvane
