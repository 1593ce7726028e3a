// The box's attributes, its renders and children, their lookup, and drawing.
// Mouse handling and click actions are in UIObjectRectMouse.cpp.

#include "ui/detail/Release.h"
#include "ui/objects/UIObjectRect.h"

#include <algorithm>

#include "foundation/TextConv.h"
#include "foundation/Timers.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "ui/detail/GL.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/ScrollBar.h"
#include "markup/UIGroup.h"
#include "ui/objects/detail/RenderLists.h"
#include "ui/renders/BoxRenders.h"
#include "ui/renders/UIImage.h"
#include "ui/text/Fonts.h"
#include "ui/text/TextField.h"
#include "ui/widgets/LayerWidget.h"

namespace orvane {

namespace {

template <class Render>
void releaseAll(std::vector<std::shared_ptr<Render>>& list)
{
    std::vector<std::shared_ptr<Render>> renders;
    renders.swap(list);
    for (const std::shared_ptr<Render>& render : renders)
        if (render) render->releaseTexture();
}

template <class Render>
std::shared_ptr<Render> firstWithId(const std::vector<std::shared_ptr<Render>>& list, const std::string& id)
{
    for (const std::shared_ptr<Render>& render : list)
        if (render && render->mId == id) return render;
    return nullptr;
}

// Each visible render laid out in the rectangle and drawn.
template <class Render>
void drawVisible(const std::vector<std::shared_ptr<Render>>& list, const qvlRect& rect)
{
    detail::forEachEntry(list, [&](const std::shared_ptr<Render>& render) {
        if (!render->isVisible()) return;
        render->updateLayout(rect, false);
        render->draw();
    });
}

bool isBoxElement(xmlNodePtr element)
{
    return element && element->type == XML_ELEMENT_NODE &&
           (xmlStrEqual(element->name, BAD_CAST "HBox") || xmlStrEqual(element->name, BAD_CAST "VBox"));
}

} // namespace

qvlUIObjectRect::qvlUIObjectRect(const std::shared_ptr<qvlLayerMaster>& master,
                                 const std::shared_ptr<qvlUIObject>& owner)
    : qvlUIObject(master, owner), mHoldTimer(std::make_shared<qvlTimerTrigger>())
{
    mOpacity = 255;
}

qvlUIObjectRect::~qvlUIObjectRect() { qvlUIObjectRect::release(); }

void qvlUIObjectRect::release()
{
    checkUIThread();
    if (mHoldTimer) {
        mHoldTimer->cancel();
        mHoldTimer.reset();
    }
    detail::releaseRender(mBackground);
    detail::releaseRender(mHorizontalScrollBar);
    detail::releaseRender(mVerticalScrollBar);
    releaseAll(mTextFields);
    releaseAll(mImages);
    releaseAll(mSeparators);
    releaseAll(mRects);
    std::vector<std::shared_ptr<qvlUIObject>> children;
    children.swap(mChildObjects);
    for (const std::shared_ptr<qvlUIObject>& child : children)
        if (child) child->release();
    if (mRepairedNode) {
        xmlFreeNode(mRepairedNode);
        mRepairedNode = nullptr;
    }
    qvlUIObject::release();
}

void qvlUIObjectRect::setDisplayed(int opacity)
{
    checkUIThread();
    mOpacity = opacity;
    for (const auto& field : mTextFields)
        if (field) field->setOpacity(opacity);
    for (const auto& image : mImages)
        if (image) image->setOpacity(opacity);
    for (const auto& separator : mSeparators)
        if (separator) separator->setOpacity(opacity);
    if (mBackground) mBackground->setOpacity(opacity);
    if (mHorizontalScrollBar) mHorizontalScrollBar->setOpacity(opacity);
    if (mVerticalScrollBar) mVerticalScrollBar->setOpacity(opacity);
}

void qvlUIObjectRect::draw()
{
    if (mActive && isVisible() && mOpacity != 0) drawContents();
}

void qvlUIObjectRect::setScrollX(float pixels)
{
    checkUIThread();
    mScrollX = truncToInt(pixels);
    setFixedRect(0, 0, 0, 0);
}

void qvlUIObjectRect::setScrollY(float pixels)
{
    checkUIThread();
    mScrollY = truncToInt(pixels);
    setFixedRect(0, 0, 0, 0);
}

void qvlUIObjectRect::setOffsetX(float pixels)
{
    checkUIThread();
    mOffsetX = truncToInt(pixels);
    setFixedRect(0, 0, 0, 0);
}

void qvlUIObjectRect::setOffsetY(float pixels)
{
    checkUIThread();
    mOffsetY = truncToInt(pixels);
    setFixedRect(0, 0, 0, 0);
}

qvlRect qvlUIObjectRect::getBounds(bool whole)
{
    const bool fixed = mGeometry.fixedRect.width() != 0;
    qvlRect r = fixed ? mGeometry.fixedRect : mGeometry.absoluteRect;
    // A dragged box stays where it was dropped: scrolling no longer moves it.
    if (!fixed) {
        const double x = double(getScrollX()) + mOffsetX;
        const double y = double(getScrollY()) + mOffsetY;
        r.left += x;
        r.right += x;
        r.top += y;
        r.bottom += y;
    }
    if (!whole) {
        if (mHorizontalScrollBar && mHorizontalScrollBar->isVisible())
            r.bottom -= mHorizontalScrollBar->mGeometry.absoluteRect.height();
        if (mVerticalScrollBar && mVerticalScrollBar->isVisible())
            r.right -= mVerticalScrollBar->mGeometry.absoluteRect.width();
    }
    return r;
}

std::shared_ptr<qvlUIRender> qvlUIObjectRect::findRenderById(const std::string& id)
{
    if (mBackground && mBackground->mId == id) return mBackground;
    if (mHorizontalScrollBar && mHorizontalScrollBar->mId == id) return mHorizontalScrollBar;
    if (mVerticalScrollBar && mVerticalScrollBar->mId == id) return mVerticalScrollBar;
    if (auto field = firstWithId(mTextFields, id)) return field;
    if (auto image = firstWithId(mImages, id)) return image;
    if (auto separator = firstWithId(mSeparators, id)) return separator;
    if (auto rect = firstWithId(mRects, id)) return rect;
    return nullptr;
}

void qvlUIObjectRect::setEnabled(bool enabled)
{
    checkUIThread();
    mEnabled = enabled;
    for (const auto& field : mTextFields) {
        if (!field) continue;
        field->setEnabled(enabled);
        field->setTextureDirty(true);
    }
}

// --- drawing ---------------------------------------------------------------

uiColor qvlUIObjectRect::disabledColor(const uiColor& c)
{
    if (c.red < 0.2f && c.green < 0.2f && c.blue < 0.2f)
        return {std::min(c.red * 1.5f, 1.0f), std::min(c.green * 1.5f, 1.0f), std::min(c.blue * 1.5f, 1.0f), c.alpha};
    return {c.red * 0.7f, c.green * 0.7f, c.blue * 0.7f, c.alpha};
}

void qvlUIObjectRect::getStateColors(uiColor& fill, uiColor& border)
{
    if (mVisualState == kPressed)
        fill = mClickHighlight;
    else if (isMouseOver())
        fill = mOverHighlight;
    else
        fill = mColor;
    border = mBorderColor;
    if (!isEnabled()) {
        fill = disabledColor(fill);
        border = disabledColor(border);
    }
}

void qvlUIObjectRect::setColors(const uiColor& fill, const uiColor& border)
{
    checkUIThread();
    mColor = fill;
    mBorderColor = border;
}

void qvlUIObjectRect::drawRoundedFrame(const qvlRect& rect, int parts)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return;
    const float f = float(mOpacity) / 255.0f;
    const float shadow = rect.width() > 0 && rect.height() > 0 && mShadow == "on" ? mShadowSize : 0.0f;
    uiColor fill, border;
    getStateColors(fill, border);
    setPosition(qvlViewPoint(float(rect.left), float(rect.top), false, false, master), false);
    // Off-screen passes (textures, previews) draw no shadows.
    if (getViewportRect()->hidden) parts &= ~kDrawShadow;
    fill.alpha *= f;
    border.alpha *= f;
    drawRoundedRect(rect, fill, border, mShadowAlpha * f, mCornerSize, shadow, parts);
}

void qvlUIObjectRect::updateScrollBars()
{
    if (mHorizontalScrollBar) mHorizontalScrollBar->drawBar();
    if (mVerticalScrollBar) mVerticalScrollBar->drawBar();
}

qvlRect qvlUIObjectRect::getContentRect()
{
    qvlRect r = getBounds(true);
    if (mGeometry.fixedRect.width() == 0 && mPositionCentered) {
        const double halfWidth = r.width() / 2, halfHeight = r.height() / 2;
        r.left -= halfWidth;
        r.right -= halfWidth;
        r.top -= halfHeight;
        r.bottom -= halfHeight;
    }
    return r;
}

void qvlUIObjectRect::layoutRenders()
{
    const qvlRect content = getContentRect();
    for (const auto& image : mImages) {
        if (!image || !image->isVisible()) continue;
        image->updateLayout(content, false);
        image->updateLayout();
        image->loadImage();
    }
}

void qvlUIObjectRect::drawContents()
{
    const qvlRect content = getContentRect();
    if (!mNoFrame) drawRoundedFrame(content, kDrawFill | kDrawBorder | kDrawShadow);
    drawBackground(content);
    if (mHorizontalScrollBar) mHorizontalScrollBar->updateLayout(content, false);
    if (mVerticalScrollBar) mVerticalScrollBar->updateLayout(content, false);
    updateScrollBars();
    drawRects();
    drawImages();
    drawTextFields();
    drawChildObjects();
    drawSeparators();
    qvlLayerItem::draw();
}

void qvlUIObjectRect::drawBackground(const qvlRect& rect)
{
    if (!mBackground) return;
    mBackground->updateLayout(rect, false);
    mBackground->draw();
}

void qvlUIObjectRect::drawImages()
{
    const qvlRect content = getContentRect();
    detail::forEachEntry(mImages, [&](const std::shared_ptr<qvlUIImage>& image) {
        if (!image->isVisible()) return;
        if (!isEnabled() && image->hasImage()) image->applyStateImages();
        image->updateLayout(content, false);
        image->updateLayout();
        image->draw();
    });
}

void qvlUIObjectRect::drawTextFields()
{
    const qvlRect bounds = getBounds(false);
    const bool disabled = !isEnabled();
    detail::forEachEntry(mTextFields, [&](const std::shared_ptr<qvlUITextField>& field) {
        const uiColor colour = field->mColor;
        if (disabled) field->mColor = disabledColor(colour);
        field->updateLayout(bounds, false);
        field->draw();
        field->mColor = colour;
    });
}

void qvlUIObjectRect::drawSeparators() { drawVisible(mSeparators, getContentRect()); }

void qvlUIObjectRect::drawRects() { drawVisible(mRects, getContentRect()); }

void qvlUIObjectRect::drawChildObjects()
{
    const qvlRect content = getContentRect();
    detail::forEachEntry(mChildObjects, [&](const std::shared_ptr<qvlUIObject>& child) {
        if (!child->isVisible()) return;
        child->setParentRect(content, false);
        child->draw();
    });
}

void qvlUIObjectRect::setScissor(bool on, const qvlRect& rect)
{
    if (!on) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const qvlRect& view = master ? master->getViewportRect()->rect : getViewportRect()->rect;
    const double s = mSpacing;
    const qvlRect r{rect.top + s, rect.left + s, rect.bottom - s, rect.right - s};
    glEnable(GL_SCISSOR_TEST);
    glScissor(truncToInt(r.left), truncToInt(view.bottom - view.top - r.bottom), truncToInt(r.right - r.left),
              truncToInt(r.bottom - r.top));
}

void qvlUIObjectRect::setClipping(bool on)
{
    const std::shared_ptr<qvlUIGroup> group = getGroup();
    if (!group) return;
    if (!on) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const qvlRect& view = getViewportRect()->rect;
    const qvlRect& r = group->getSavedRect();
    glEnable(GL_SCISSOR_TEST);
    glScissor(truncToInt(r.left), truncToInt(view.height() - r.bottom), truncToInt(r.width()), truncToInt(r.height()));
}

// --- attributes and renders -------------------------------------------------

bool qvlUIObjectRect::parseAttributes(xmlNodePtr element)
{
    if (!isBoxElement(element)) return false;
    mEnabled = readBoolAttribute(element, "enabled", true);
    mIsHBox = xmlStrEqual(element->name, BAD_CAST "HBox");
    mOnClick = readTextAttribute(element, "onClick", "");
    mOnRightClick = readTextAttribute(element, "onRightClick", "");
    mOnHold = readTextAttribute(element, "onHold", "");
    mHoldTriggerDelay = readFloatAttribute(element, "holdTriggerDelay", 0.4f, 1.0f);
    mOnRelease = readTextAttribute(element, "onRelease", "");
    mDisableAfterClick = readBoolAttribute(element, "disableAfterClick", false);
    mIgnoreMouseEvent = readBoolAttribute(element, "ignoreMouseEvent", false);
    mFadeEffect = readBoolAttribute(element, "fadeEffect", false);
    mSpacing = readScaledIntAttribute(element, "spacing", 0, 1);
    mColor = readColorAttribute(element, "color", {1, 1, 1, 1});
    mBorderColor = readColorAttribute(element, "borderColor", mColor);
    mOverHighlight = readColorAttribute(element, "overHighlight", mColor);
    mClickHighlight = readColorAttribute(element, "clickHighlight", mColor);
    mKeepInsideImage = readBoolAttribute(element, "keepInsideImage", false);
    mPositionCentered = readBoolAttribute(element, "positionCentered", false);
    mDraggable = readBoolAttribute(element, "draggable", false);
    mObjectVisible = readBoolAttribute(element, "visible", true);
    mMaskOverPrevious = readBoolAttribute(element, "maskOverPrevious", false);
    mIsStripBox = readBoolAttribute(element, "isStripBox", false);
    mGeometry.readXmlAttributes(element);
    setParentRect(getViewportRect()->rect, false);
    mShadowAlpha = readFloatAttribute(element, "shadowAlpha", 0.75f * mColor.alpha, 1.0f);
    mShadow = readTextAttribute(element, "shadow", "off");
    mShadowSize = readScaledFloatAttribute(element, "shadowSize", 8.0f, 1.0f);
    mCornerSize = readScaledFloatAttribute(element, "cornerSize", 0.0f, 1.0f);
    mOpacity = readIntAttribute(element, "opacity", 255, 1);
    return true;
}

void qvlUIObjectRect::addRender(const std::shared_ptr<qvlUIRender>& render, xmlNodePtr element)
{
    checkUIThread();
    if (!render) return;
    render->setOwner(std::static_pointer_cast<qvlUIObject>(shared_from_this()));
    render->parseAttributes(element);
    render->setOpacity(mOpacity);
}

bool qvlUIObjectRect::hasFont(const std::string&, int size) { return getCachedFontRecord(size, false, false); }

void qvlUIObjectRect::keepRepaired(xmlNodePtr node, xmlNodePtr original)
{
    if (mRepairedNode) xmlFreeNode(mRepairedNode);
    mRepairedNode = node != original ? node : nullptr;
}

xmlNodePtr qvlUIObjectRect::findRootChild(bool (*wanted)(xmlNodePtr))
{
    if (!mMarkupDocument || !mMarkupDocument->document) return nullptr;
    const xmlNodePtr root = xmlDocGetRootElement(mMarkupDocument->document);
    for (xmlNodePtr node = root ? root->children : nullptr; node; node = node->next) {
        const xmlNodePtr element = repairPartialXmlElement(node, mMarkupDocument.get());
        if (!element) continue;
        if (wanted(element)) {
            keepRepaired(element, node);
            return element;
        }
        checkFreeFixElementNode(element, node, mMarkupDocument.get());
    }
    return nullptr;
}

xmlNodePtr qvlUIObjectRect::findRootBox() { return findRootChild(isBoxElement); }

xmlNodePtr qvlUIObjectRect::findRootTextField()
{
    return findRootChild([](xmlNodePtr element) { return bool(xmlStrEqual(element->name, BAD_CAST "textField")); });
}

std::shared_ptr<qvlUIObject> qvlUIObjectRect::getChildObjectById(const std::string& id)
{
    for (const auto& child : mChildObjects)
        if (child && child->mId == id) return child;
    return nullptr;
}

void qvlUIObjectRect::setChildProperty(const std::string& id, const std::string& name, const std::string& value)
{
    checkUIThread();
    if (const auto child = getChildObjectById(id))
        child->setProperty(name, value);
    else if (const auto render = findRenderById(id))
        render->setProperty(name, value);
}

std::string qvlUIObjectRect::getChildProperty(const std::string& id, const std::string& name)
{
    if (const auto child = getChildObjectById(id)) return child->getProperty(name);
    if (const auto render = findRenderById(id)) return render->getProperty(name);
    return {};
}

void qvlUIObjectRect::setContentDisabled(bool disabled)
{
    checkUIThread();
    for (const auto& field : mTextFields) {
        if (!field) continue;
        field->setEnabled(!disabled);
        field->setTextureDirty(true);
    }
    for (const auto& image : mImages)
        if (image) image->setEnabled(!disabled);
}

std::shared_ptr<qvlUITextField> qvlUIObjectRect::getObjectById(const std::string& id) const
{
    return firstWithId(mTextFields, id);
}

std::shared_ptr<qvlUITextField> qvlUIObjectRect::getObjectAt(int index) const
{
    if (index < 0 || std::size_t(index) >= mTextFields.size()) return nullptr;
    return mTextFields[std::size_t(index)];
}

std::shared_ptr<qvlUIImage> qvlUIObjectRect::getRenderById(const std::string& id) const
{
    return firstWithId(mImages, id);
}

std::shared_ptr<qvlUISeparationLine> qvlUIObjectRect::findSeparatorById(const std::string& id) const
{
    return firstWithId(mSeparators, id);
}

bool qvlUIObjectRect::resolveAssetPath(const std::string& name, std::string& path)
{
    return orvane::resolveAssetPath(getLayerMaster(), name, path);
}

bool qvlUIObjectRect::addAssetChild(const std::string& name, std::shared_ptr<qvlLayerWidget>& holder)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return false;
    if (holder) return true;
    std::string path;
    if (!resolveAssetPath(name, path)) return false;
    holder = makeLayerWidget(master);
    if (!holder) return false;
    holder->setLayerMaster(master);
    holder->setFrameInsets(getViewportRect()->rect);
    return holder->loadStateImages(qvlRect{}, path, false, 0);
}

bool qvlUIObjectRect::updateAssetChild(const std::string& name, std::shared_ptr<qvlLayerWidget>& holder)
{
    std::string path;
    if (!holder || !resolveAssetPath(name, path)) return false;
    return holder->loadStateImages(qvlRect{}, path, false, 0);
}

std::shared_ptr<qvlUIObjectRect> makeUIObjectRect(const std::shared_ptr<qvlLayerMaster>& master)
{
    return std::make_shared<qvlUIObjectRect>(master, nullptr);
}

} // namespace orvane
