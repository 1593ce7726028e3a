// The colour picker panel and the colour swatch button.

#include "ui/lists/ColorPickers.h"

#include <algorithm>
#include <cmath>

#include "foundation/TextConv.h"
#include "markup/AttributeValues.h"
#include "markup/UIGroup.h"
#include "tiles/Bitmap.h"
#include "tiles/OSBitmap.h"
#include "ui/detail/GL.h"
#include "ui/layers/LayerMaster.h"
#include "ui/renders/BoxRenders.h"
#include "ui/renders/UIImage.h"
#include "ui/widgets/LayerWidget.h"

namespace orvane {

namespace {

// False for a null element, so callers need no check of their own; the comparison is
// case-sensitive.
bool named(xmlNodePtr element, const char* name) { return element && xmlStrEqual(element->name, BAD_CAST name); }

// Cut down to a whole percent, not rounded: 0.5 gives "50%" and 0.999 gives "99%".
std::string percent(float component) { return std::to_string(truncToInt(double(component) * 100)) + "%"; }

} // namespace

qvlUIObjectColorPicker::~qvlUIObjectColorPicker() { qvlUIObjectColorPicker::release(); }

void qvlUIObjectColorPicker::release()
{
    // Swatches are shared, so clearing the list need not destroy them; their textures are released
    // explicitly first. A second call finds an empty list and does nothing.
    for (const auto& swatch : mSwatches)
        if (swatch) swatch->releaseTexture();
    mSwatches.clear();
}

void qvlUIObjectColorPicker::setDisplayed(int opacity)
{
    mOpacity = opacity;
    for (const auto& swatch : mSwatches)
        if (swatch) swatch->setOpacity(opacity);
}

void qvlUIObjectColorPicker::draw()
{
    if (!isVisible()) return;
    // Opacity 0 skips only the panel's own contents; the swatches are still asked to draw, with
    // the opacity setDisplayed gave them.
    if (mActive && mOpacity != 0) drawContents();
    const qvlRect bounds = getBounds(false);
    for (const auto& swatch : mSwatches) {
        if (!swatch) continue;
        // Laid out again at each draw, so the swatches follow the panel when its bounds change.
        swatch->updateLayout(bounds, false);
        swatch->draw();
    }
}

bool qvlUIObjectColorPicker::mouseClicked(const qvlViewPoint& event, bool down)
{
    if (!isEnabled()) return false;
    for (std::size_t i = 0; i < mSwatches.size(); ++i) {
        // The first swatch that takes the click wins. The others are deselected, and the index
        // kept here is what getProperty("color") reads.
        if (!mSwatches[i] || !mSwatches[i]->mouseClicked(event, down)) continue;
        for (std::size_t j = 0; j < mSwatches.size(); ++j)
            if (j != i && mSwatches[j]) mSwatches[j]->setSelected(false);
        mSelectedIndex = int(i);
        setVisible(!mDismissOnClick);
        return true;
    }
    return qvlUIObjectRect::mouseClicked(event, down);
}

void qvlUIObjectColorPicker::setProperty(const std::string& name, const std::string& value)
{
    checkUIThread();
    // The colour follows the selected swatch and can't be set from outside; the request is dropped
    // before the base class sees it.
    if (name == "color") return;
    if (name == "visible" && !mOnVisible.empty())
        if (const auto master = getLayerMaster()) master->addDelayedAction(mOnVisible);
    qvlUIObjectRect::setProperty(name, value);
}

std::string qvlUIObjectColorPicker::getProperty(const std::string& name)
{
    if (name != "color") return qvlUIObjectRect::getProperty(name);
    // Yellow is the answer while no swatch is chosen. The upper bound matters too: release()
    // empties the list but leaves mSelectedIndex as it was.
    if (mSelectedIndex < 0 || std::size_t(mSelectedIndex) >= mSwatches.size() || !mSwatches[std::size_t(mSelectedIndex)])
        return "rgb(100%,100%,0)";
    const uiColor c = mSwatches[std::size_t(mSelectedIndex)]->mColor;
    return "rgb(" + percent(c.red) + "," + percent(c.green) + "," + percent(c.blue) + ")";
}

bool qvlUIObjectColorPicker::parseAttributes(xmlNodePtr element)
{
    if (!qvlUIObjectRect::parseAttributes(element)) return false;
    mOnVisible = readTextAttribute(element, "onVisible", "");
    mDismissOnClick = readBoolAttribute(element, "dismissOnClick", true);
    // Starts the count of child elements afresh, so that parsing again updates the existing
    // swatches from the first one on.
    mNextSwatch = 0;
    return true;
}

bool qvlUIObjectColorPicker::createChild(xmlNodePtr element)
{
    return createSwatchChild(element) || qvlUIObjectRect::createChild(element);
}

bool qvlUIObjectColorPicker::createSwatchChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "colorSwatch")) return false;
    // The n-th colorSwatch element reuses the n-th swatch if there is one. With three swatches
    // from an earlier parse, three elements update them and a fourth element appends a new one.
    if (mNextSwatch >= mSwatches.size())
        mSwatches.push_back(
            std::make_shared<qvlUIColorSwatch>(master, std::static_pointer_cast<qvlUIObject>(shared_from_this())));
    const auto swatch = mSwatches[mNextSwatch++];
    swatch->parseAttributes(element);
    return true;
}

qvlUIObjectColorSwatch::~qvlUIObjectColorSwatch()
{
    if (mSwatch) mSwatch->releaseTexture();
}

void qvlUIObjectColorSwatch::draw()
{
    if (!isVisible()) return;
    if (mActive && mOpacity != 0) drawContents();
    if (!mSwatch) return;
    mSwatch->updateLayout(getBounds(false), false);
    mSwatch->draw();
}

bool qvlUIObjectColorSwatch::mouseClicked(const qvlViewPoint& event, bool down)
{
    if (!mSwatch || !mSwatch->mouseClicked(event, down)) return qvlUIObjectRect::mouseClicked(event, down);
    // The picker is looked up by name in the parent group. It is shown through setProperty, since
    // that is where a picker queues its onVisible action. The click counts as consumed even when
    // no picker is found.
    if (!mColorPicker.empty())
        if (const auto group = getParentObject())
            if (const auto picker = group->findObject(mColorPicker)) picker->setProperty("visible", "true");
    return true;
}

void qvlUIObjectColorSwatch::setProperty(const std::string& name, const std::string& value)
{
    checkUIThread();
    if (name == "color") {
        // The colour belongs to the inner swatch; without one the value is dropped.
        if (mSwatch) mSwatch->mColor = parseColor(value);
        return;
    }
    qvlUIObjectRect::setProperty(name, value);
}

bool qvlUIObjectColorSwatch::parseAttributes(xmlNodePtr element)
{
    if (!qvlUIObjectRect::parseAttributes(element)) return false;
    mColorPicker = readTextAttribute(element, "colorPicker", "");
    return true;
}

bool qvlUIObjectColorSwatch::createChild(xmlNodePtr element)
{
    return createSwatchChild(element) || qvlUIObjectRect::createChild(element);
}

bool qvlUIObjectColorSwatch::createSwatchChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "colorSwatch")) return false;
    // There is room for one swatch here: a further colorSwatch element replaces the earlier one,
    // whose texture is released before the pointer is overwritten.
    if (mSwatch) mSwatch->releaseTexture();
    // shared_from_this needs a shared_ptr that already owns this object, so children can't be
    // created from a constructor.
    mSwatch = std::make_shared<qvlUIColorSwatch>(master, std::static_pointer_cast<qvlUIObject>(shared_from_this()));
    mSwatch->parseAttributes(element);
    return true;
}

} // namespace orvane

namespace orvane {

qvlUIObjectColorStrip::~qvlUIObjectColorStrip()
{
    for (const auto& swatch : mSwatches)
        if (swatch) swatch->releaseTexture();
}

void qvlUIObjectColorStrip::draw()
{
    if (!isVisible()) return;
    if (mActive && mOpacity != 0) drawContents();
    const qvlRect content = getContentRect();
    for (std::size_t i = 0; i < mSwatches.size(); ++i) {
        const auto& swatch = mSwatches[i];
        if (!swatch) continue;
        swatch->updateLayout(content, false);
        swatch->draw();
        if (int(i) != mSelectedIndex) continue;
        // The alternate image is used only when it is switched on and was also loaded; otherwise
        // the ordinary cursor stands in.
        const auto& cursor = mUseAlternateCursor && mAlternateCursor ? mAlternateCursor : mCursor;
        if (!cursor) continue;
        // The cursor frames the swatch from outside: a swatch from 10 to 30 with spacing 2 gets a
        // cursor from 8 to 32. It is drawn right after its swatch, so later swatches paint over it
        // where they overlap.
        qvlRect r = swatch->mGeometry.absoluteRect;
        r.left -= mSpacing;
        r.top -= mSpacing;
        r.right += mSpacing;
        r.bottom += mSpacing;
        cursor->mGeometry.setFixedRect(r, false);
        cursor->updateLayout(r, false);
        cursor->updateLayout();
        cursor->draw();
    }
}

bool qvlUIObjectColorStrip::parseAttributes(xmlNodePtr element)
{
    if (!qvlUIObjectRect::parseAttributes(element)) return false;
    mSpacing = readScaledIntAttribute(element, "spacing", 0, 1);
    return true;
}

bool qvlUIObjectColorStrip::createChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (master && named(element, "swatchCollection")) {
        const auto self = std::static_pointer_cast<qvlUIObject>(shared_from_this());
        // Other nodes, such as the whitespace text between elements, are skipped. List order is
        // element order, which is what mSelectedIndex counts.
        for (xmlNodePtr node = element->children; node; node = node->next) {
            if (!named(node, "colorSwatch")) continue;
            auto swatch = std::make_shared<qvlUIColorSwatch>(master, self);
            addRender(swatch, node);
            mSwatches.push_back(swatch);
        }
        return true;
    }
    // Order decides the role of image elements: the first becomes the cursor, the second the
    // alternate cursor, and further ones go to the base class.
    if (!mCursor && createCursorChild(element)) return true;
    if (!mAlternateCursor && createAlternateCursorChild(element)) return true;
    return qvlUIObjectRect::createChild(element);
}

bool qvlUIObjectColorStrip::createCursorChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "image")) return false;
    if (!mCursor) mCursor = makeUIImage(master, std::static_pointer_cast<qvlUIObject>(shared_from_this()));
    addRender(mCursor, element);
    return true;
}

bool qvlUIObjectColorStrip::createAlternateCursorChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "image")) return false;
    if (!mAlternateCursor)
        mAlternateCursor = makeUIImage(master, std::static_pointer_cast<qvlUIObject>(shared_from_this()));
    addRender(mAlternateCursor, element);
    return true;
}

void hslToRgbBytes(float hue, float saturation, float lightness, std::uint8_t out[3])
{
    const double s = saturation, l = lightness;
    if (s == 0) {
        out[0] = out[1] = out[2] = std::uint8_t(std::clamp(l * 255, 0.0, 255.0));
        return;
    }
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    const double h = double(hue) / 360;
    const auto component = [p, q](double t) {
        // One turn of correction is enough: a hue within 0 to 360 gives t between -1/3 and 4/3.
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        if (6 * t < 1) return p + (q - p) * 6 * t;
        if (2 * t < 1) return q;
        if (3 * t < 2) return p + (q - p) * (2.0 / 3 - t) * 6;
        return p;
    };
    const double rgb[3] = {component(h + 1.0 / 3), component(h), component(h - 1.0 / 3)};
    for (int i = 0; i < 3; ++i)
        out[i] = std::uint8_t(std::clamp(rgb[i] * 255, 0.0, 255.0));
}

qvlUIObjectHSLPicker::~qvlUIObjectHSLPicker()
{
    if (mPlane) mPlane->release();
}

void qvlUIObjectHSLPicker::setLightness(float lightness)
{
    checkUIThread();
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return;
    // Tested for finiteness first, because clamp would let a NaN through.
    const float l = std::clamp(std::isfinite(lightness) ? lightness : 0.0f, 0.0f, 1.0f);
    auto bitmap = std::make_shared<Bitmap>(kSide, kSide, 3, 8);
    bitmap->colorModel = kColorRGB;
    // Hue runs down the rows and saturation across the columns. Dividing by kSide keeps the last
    // column just short of full saturation.
    for (int h = 0; h < kSide; ++h)
        for (int s = 0; s < kSide; ++s)
            hslToRgbBytes(float(h), float(s) / kSide, l, bitmap->pixel(s, h));
    auto plane = std::make_shared<qvlLayerWidget>(master);
    plane->setFrame({0, 0, double(kSide), double(kSide)}, false, false);
    if (mPlane) mPlane->release();
    // The old plane is already released here, so on failure both members are reset: draw() then
    // shows no plane and getInfoText() answers "0,0,0".
    if (!plane->loadPicture(bitmap, false)) {
        mPlane.reset();
        mPlaneBitmap.reset();
        return;
    }
    plane->setState(qvlLayerWidget::kStateUp);
    mPlane = plane;
    mPlaneBitmap = bitmap;
}

float qvlUIObjectHSLPicker::setFromRGB(float red, float green, float blue)
{
    checkUIThread();
    const auto reduce = [](float x) { return float(truncToInt(double(x) * 255)) / 255.0f; };
    // Brought down to steps of 1/255, so the results belong to the colour's byte values.
    const float r = reduce(red), g = reduce(green), b = reduce(blue);
    const float max = std::max({r, g, b}), min = std::min({r, g, b});
    const float l = (max + min) / 2;
    float s = 0, h = 0;
    // A grey has no hue; its hue and saturation stay 0, which also avoids dividing by a zero
    // difference.
    if (max != min) {
        const float d = max - min;
        s = l < 0.5f ? d / (max + min) : d / (2 - max - min);
        if (b == max)
            h = (r - g) / d + 4;
        else if (g == max)
            h = (b - r) / d + 2;
        else
            h = (g - b) / d;
    }
    mSaturation = float(truncToInt(double(s) * 360));
    double degrees = double(h) * 60;
    // Reds leaning to blue come out negative: red 1, green 0, blue 0.5 give about -30 degrees,
    // stored as 330.
    if (degrees < 0) degrees += 360;
    mHue = float(truncToInt(degrees));
    // The plane is not redrawn here; the lightness goes back to the caller, and setLightness is
    // what builds a plane from it.
    return l;
}

std::string qvlUIObjectHSLPicker::getInfoText() const
{
    if (!isVisible() || !mPlaneBitmap) return "0,0,0";
    // Clamped so that any cursor position reads a pixel inside the bitmap. The colour comes from
    // the picture itself, so it equals the one shown.
    const int x = std::clamp(truncToInt(mCursorX), 0, kSide - 1);
    const int y = std::clamp(truncToInt(mCursorY), 0, kSide - 1);
    const std::uint8_t* p = mPlaneBitmap->pixel(x, y);
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

bool qvlUIObjectHSLPicker::onPlane(const qvlViewPoint& event)
{
    const qvlRect b = getBounds(false);
    // The plane takes kSide by kSide pixels from the top left corner of the bounds, whatever the
    // size of the object.
    return event.x >= b.left && event.x < b.left + kSide && event.y >= b.top && event.y < b.top + kSide;
}

bool qvlUIObjectHSLPicker::mouseClicked(const qvlViewPoint& event, bool down)
{
    return isEnabled() && qvlUIObjectRect::mouseClicked(event, down);
}

bool qvlUIObjectHSLPicker::mouseLeftButton(bool down, const qvlViewPoint& event)
{
    if (!isEnabled()) return false;
    if (mPlane && onPlane(event)) {
        // Set before the call to mouseMoved, so a press places the cursor at once, while a release
        // on the plane ends the drag without moving it.
        mDragging = down;
        mouseMoved(event);
    }
    return qvlUIObjectRect::mouseLeftButton(down, event);
}

bool qvlUIObjectHSLPicker::mouseMoved(const qvlViewPoint& event)
{
    // While a drag is outside the plane the cursor keeps its last place and no action is queued.
    if (mDragging && onPlane(event)) {
        const qvlRect b = getBounds(false);
        mCursorX = float(event.x - b.left);
        mCursorY = float(event.y - b.top);
        postColorChanged();
    }
    return qvlUIObjectRect::mouseMoved(event);
}

void qvlUIObjectHSLPicker::postColorChanged()
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || mColorChanged.empty()) return;
    // The text is read from the pixel under the cursor, so mCursorX and mCursorY must be up to
    // date before this call.
    master->addDelayedAction(expandActionPlaceholders(std::static_pointer_cast<qvlUIObject>(shared_from_this()),
                                                      mColorChanged, getInfoText()));
}

void qvlUIObjectHSLPicker::setVisible(bool visible)
{
    mObjectVisible = visible;
    mDragging = false;
    if (visible) return;
    // Hiding gives up the texture and the bitmap. Showing again builds nothing here: the plane is
    // missing until setLightness makes a new one.
    if (mPlane) mPlane->release();
    mPlane.reset();
    mPlaneBitmap.reset();
}

void qvlUIObjectHSLPicker::setProperty(const std::string& name, const std::string& value)
{
    checkUIThread();
    if (name != "color") qvlUIObject::setProperty(name, value);
}

bool qvlUIObjectHSLPicker::parseAttributes(xmlNodePtr element)
{
    if (!qvlUIObjectRect::parseAttributes(element)) return false;
    mColorChanged = readTextAttribute(element, "colorChanged", "");
    return true;
}

void qvlUIObjectHSLPicker::draw()
{
    if (!isVisible()) return;
    if (mActive && mOpacity != 0) drawContents();
    if (!mPlane) return;
    const qvlRect b = getBounds(false);
    mPlane->setFrameInsets(b);
    // Placed anew at each draw, so the plane moves with the object.
    mPlane->setPosition(qvlViewPoint(float(b.left), float(b.top), false, false, getLayerMaster()), false);
    mPlane->setDisplayed(255);
    // The plane has three channels and no alpha; with blending off it covers what lies beneath.
    glDisable(GL_BLEND);
    mPlane->draw();
    const float x = float(b.left) + mCursorX, y = float(b.top) + mCursorY;
    const uiColor inner{0.3f, 0.3f, 0.3f, 0.1f}, outer{0.3f, 0.3f, 0.3f, 1.0f};
    // Four strokes form a cross, each from 1 to 5 pixels away from the cursor, which leaves the
    // chosen spot itself uncovered.
    drawSelectionFrame(x + 1, y, x + 5, y, 2, inner, outer);
    drawSelectionFrame(x - 1, y, x - 5, y, 2, inner, outer);
    drawSelectionFrame(x, y + 1, x, y + 5, 2, inner, outer);
    drawSelectionFrame(x, y - 1, x, y - 5, 2, inner, outer);
}

} // namespace orvane
