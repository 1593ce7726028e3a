// The colour picker panel and the colour swatch button.

#include "ui/lists/ColorPickers.h"

#include "foundation/TextConv.h"
#include "markup/AttributeValues.h"
#include "markup/UIGroup.h"
#include "ui/layers/LayerMaster.h"
#include "ui/renders/BoxRenders.h"

namespace orvane {

namespace {

bool named(xmlNodePtr element, const char* name) { return element && xmlStrEqual(element->name, BAD_CAST name); }

std::string percent(float component) { return std::to_string(truncToInt(double(component) * 100)) + "%"; }

} // namespace

qvlUIObjectColorPicker::~qvlUIObjectColorPicker() { qvlUIObjectColorPicker::release(); }

void qvlUIObjectColorPicker::release()
{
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
    if (mActive && mOpacity != 0) drawContents();
    const qvlRect bounds = getBounds(false);
    for (const auto& swatch : mSwatches) {
        if (!swatch) continue;
        swatch->updateLayout(bounds, false);
        swatch->draw();
    }
}

bool qvlUIObjectColorPicker::mouseClicked(const qvlViewPoint& event, bool down)
{
    if (!isEnabled()) return false;
    for (std::size_t i = 0; i < mSwatches.size(); ++i) {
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
    if (name == "color") return;
    if (name == "visible" && !mOnVisible.empty())
        if (const auto master = getLayerMaster()) master->addDelayedAction(mOnVisible);
    qvlUIObjectRect::setProperty(name, value);
}

std::string qvlUIObjectColorPicker::getProperty(const std::string& name)
{
    if (name != "color") return qvlUIObjectRect::getProperty(name);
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
    if (!mColorPicker.empty())
        if (const auto group = getParentObject())
            if (const auto picker = group->findObject(mColorPicker)) picker->setProperty("visible", "true");
    return true;
}

void qvlUIObjectColorSwatch::setProperty(const std::string& name, const std::string& value)
{
    if (name == "color") {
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
    if (mSwatch) mSwatch->releaseTexture();
    mSwatch = std::make_shared<qvlUIColorSwatch>(master, std::static_pointer_cast<qvlUIObject>(shared_from_this()));
    mSwatch->parseAttributes(element);
    return true;
}

} // namespace orvane
