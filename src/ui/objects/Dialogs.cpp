// Dialogs, spacers, stickers and colour marks by colour.

#include "ui/objects/Dialogs.h"

#include "markup/AttributeValues.h"
#include "ui/layers/LayerMaster.h"
#include "ui/widgets/TitleBar.h"

namespace orvane {

namespace {

bool named(xmlNodePtr element, const char* name) { return element && xmlStrEqual(element->name, BAD_CAST name); }

} // namespace

qvlUIObjectDialog::~qvlUIObjectDialog() { mTitleBar.reset(); }

// Dropping the pointer destroys the title bar only if nothing else holds it, so its texture is
// released explicitly first. The reset also makes a second release skip this step.
void qvlUIObjectDialog::release()
{
    checkUIThread();
    if (mTitleBar) mTitleBar->releaseTexture();
    mTitleBar.reset();
    qvlUIObjectRect::release();
}

void qvlUIObjectDialog::setDisplayed(int opacity)
{
    checkUIThread();
    qvlUIObjectRect::setDisplayed(opacity);
    if (mTitleBar) mTitleBar->setOpacity(opacity);
}

void qvlUIObjectDialog::draw()
{
    if (!isVisible()) return;
    const qvlRect bounds = getBounds(false);
    drawRoundedFrame(bounds, kDrawFill | kDrawBorder | kDrawShadow);
    // Attached objects are placed here, not drawn. Each gets the dialog's rectangle as its parent
    // on every visible draw, so they follow a drag. Entries may be null.
    for (const auto& object : mAttachedObjects)
        if (object) object->setParentRect(mGeometry.absoluteRect, false);
    // Comes after the frame so that the title bar lies over the fill. Its layout is refreshed
    // first because the dialog may have moved since the last draw.
    if (mTitleBar) {
        mTitleBar->updateLayout(bounds, false);
        mTitleBar->draw();
    }
}

bool qvlUIObjectDialog::mouseLeftButton(bool down, const qvlViewPoint& event)
{
    // The title bar is asked first. Once it takes the event, the body must not stay pressed.
    if (mTitleBar && mTitleBar->mouseLeftButton(down, event)) {
        unpress();
        return true;
    }
    if (containsEvent(event)) {
        if (down)
            press();
        else
            unpress();
        mouseClicked(event, down);
    } else {
        unpress();
    }
    return false;
}

bool qvlUIObjectDialog::mouseMoved(const qvlViewPoint& event)
{
    // The title bar sees each move first, even during a drag. A running drag then skips the hit
    // test, since the pointer may be outside the box while pulling it along. Without a drag only
    // the title bar's answer is returned, so hovering over the body does not take the move.
    const bool taken = mTitleBar && mTitleBar->mouseMoved(event);
    if (isImageAnchored()) {
        dragTo(truncToInt(event.x), truncToInt(event.y));
        mMouseOver = false;
        return true;
    }
    if (containsEvent(event)) {
        mMouseOver = true;
        enterOverState();
    } else {
        mMouseOver = false;
        restoreState();
    }
    return taken;
}

bool qvlUIObjectDialog::createChild(xmlNodePtr element)
{
    return createTitleBarChild(element) || qvlUIObjectRect::createChild(element);
}

bool qvlUIObjectDialog::createTitleBarChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "titleBar")) return false;
    // A repeated titleBar element reuses the existing bar. The cast from shared_from_this needs a
    // dialog already held by a shared_ptr, so this cannot run from a constructor.
    if (!mTitleBar)
        mTitleBar = std::make_shared<qvlUITitleBar>(master, std::static_pointer_cast<qvlUIObject>(shared_from_this()));
    addRender(mTitleBar, element);
    return true;
}

bool qvlUIObjectSpacer::parseAttributes(xmlNodePtr element)
{
    // An element the base refuses leaves mDynamic as it was; an accepted one without the attribute
    // sets it to false.
    if (!qvlUIObjectRect::parseAttributes(element)) return false;
    mDynamic = readBoolAttribute(element, "dynamic", false);
    return true;
}

bool qvlUIObjectSticker::mouseLeftButton(bool down, const qvlViewPoint& event)
{
    if (down) {
        if (!mDraggable) return qvlUIObjectRect::mouseLeftButton(down, event);
        beginImageDrag(truncToInt(event.x), truncToInt(event.y));
        return true;
    }
    if (mDraggable) cancelDrag();
    return false;
}

bool qvlUIObjectSticker::mouseMoved(const qvlViewPoint& event)
{
    if (isImageAnchored()) {
        dragTo(truncToInt(event.x), truncToInt(event.y));
        mMouseOver = false;
        return true;
    }
    if (containsEvent(event)) {
        mMouseOver = true;
        enterOverState();
    } else {
        mMouseOver = false;
        restoreState();
    }
    return false;
}

void qvlUIObjectSticker::setProperty(const std::string& name, const std::string& value)
{
    checkUIThread();
    if (name != "color") qvlUIObject::setProperty(name, value);
}

std::string colorMarkImagePath(const std::string& colour)
{
    std::string lower = colour;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    // Colours are compared after parsing, not as text, so different spellings of one colour find
    // the same mark. "RED" becomes "red", equals the first mark and gives colorMarkRed.png. Alpha
    // must match too, so a half-transparent red stays at "Alpha".
    const uiColor wanted = parseColor(lower);
    static const char* const kMarks[][2] = {{"red", "Red"},       {"green", "Green"},     {"blue", "Blue"},
                                            {"cyan", "Cyan"},     {"magenta", "Magenta"}, {"yellow", "Yellow"},
                                            {"orange", "Orange"}, {"white", "White"},     {"black", "Black"},
                                            {"grey", "Grey"}};
    std::string suffix = "Alpha";
    for (const auto& mark : kMarks) {
        const uiColor c = parseColor(mark[0]);
        if (c.red == wanted.red && c.green == wanted.green && c.blue == wanted.blue && c.alpha == wanted.alpha)
            suffix = mark[1];
    }
    return "/assets/toolbar/colorMark" + suffix + ".png";
}

} // namespace orvane
