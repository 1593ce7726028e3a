// The image strip: clicks, drawing, its images and the subset it shows.

#include "ui/lists/ImageStrip.h"

#include "foundation/TextConv.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "ui/renders/UIImage.h"

namespace orvane {

namespace {

// Changes only ASCII letters, so the bytes of other characters pass through and must match
// exactly.
std::string lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

} // namespace

bool qvlUIObjectImageStrip::mouseClicked(const qvlViewPoint& event, bool down)
{
    if (!isEnabled()) return false;
    // The first visible image that takes the click wins. The index counts hidden images too: with
    // image 0 hidden, a click on the next one selects 1. If none takes it, the selection stays.
    for (std::size_t i = 0; i < mImages.size(); ++i) {
        const auto& image = mImages[i];
        if (!image || !image->isVisible()) continue;
        if (image->mouseClicked(event, down)) {
            mSelectedIndex = int(i);
            return true;
        }
    }
    return qvlUIObjectRect::mouseClicked(event, down);
}

bool qvlUIObjectImageStrip::mouseMoved(const qvlViewPoint& event)
{
    updateHoverEffects(event);
    return qvlUIObjectRect::mouseMoved(event);
}

void qvlUIObjectImageStrip::drawImages()
{
    const qvlRect content = getContentRect();
    for (const auto& image : mImages) {
        if (!image || !image->isVisible()) continue;
        image->updateLayout(content, false);
        image->updateLayout();
        image->drawImage();
    }
}

bool qvlUIObjectImageStrip::parseAttributes(xmlNodePtr element)
{
    if (!qvlUIObjectRect::parseAttributes(element)) return false;
    mImageNames.clear();
    // Name i stands for mImages[i]; showImages pairs the two by position.
    splitStringInto(readTextAttribute(element, "imageIds", ""), '|', mImageNames);
    mSpacing = readIntAttribute(element, "spacing", 0, 1);
    return true;
}

bool qvlUIObjectImageStrip::createChild(xmlNodePtr element)
{
    return createImageCollection(element) || qvlUIObjectRect::createChild(element);
}

bool qvlUIObjectImageStrip::createImageCollection(xmlNodePtr element)
{
    checkUIThread();
    if (!element || !xmlStrEqual(element->name, BAD_CAST "imageCollection")) return false;
    myXmlDoc* document =
        mMarkupDocument && mMarkupDocument->document == element->doc ? mMarkupDocument.get() : nullptr;
    // The walk goes on from node, not child, because the repair may hand back a different element;
    // checkFreeFixElementNode gets both to tell them apart.
    for (xmlNodePtr node = element->children; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        const xmlNodePtr child = repairPartialXmlElement(node, document);
        if (!child) continue;
        createImageChild(child);
        checkFreeFixElementNode(child, node, document);
    }
    return true;
}

void qvlUIObjectImageStrip::showImages(const std::vector<std::string>& names)
{
    checkUIThread();
    // These guards protect front() and the indexing by name below. Images beyond the names are
    // allowed and keep their visibility and place.
    if (names == mImageNames || mImages.empty() || mImages.size() < mImageNames.size()) return;
    std::vector<std::string> wanted;
    wanted.reserve(names.size());
    // Names match without regard to ASCII case, and the strip's own order decides the placing, not
    // the order asked for.
    for (const std::string& name : names)
        wanted.push_back(lowered(name));
    for (std::size_t i = 0; i < mImageNames.size(); ++i) {
        const std::string own = lowered(mImageNames[i]);
        bool shown = false;
        for (const std::string& name : wanted)
            shown = shown || name == own;
        mImages[i]->setVisible(shown);
    }

    const qvlRect bounds = getBounds(false);
    const auto& first = mImages.front();
    first->updateLayout(bounds, false);
    first->updateLayout();
    // Before its picture has loaded the image has no picture rectangle: its
    // own width stands in, or the images would stack on one another.
    double w = first->getExtraRect().width();
    if (w <= 0) w = first->mGeometry.absoluteRect.width();
    // The first image's width serves for the whole strip, even if that image is now hidden.
    const double step = w + mSpacing;
    // Centres the row, counting the names asked for. With bounds 300 wide, images 40 wide, spacing
    // 10 and three names, step is 50, the row 160 and offset 70, so the images land at 80, 130 and
    // 180.
    const int offset =
        truncToInt((bounds.right - bounds.left - truncToInt(step * double(names.size()) + mSpacing)) * 0.5);
    // Counts only visible images, so hidden ones leave no gap.
    int k = 0;
    for (std::size_t i = 0; i < mImageNames.size(); ++i) {
        if (!mImages[i]->isVisible()) continue;
        mImages[i]->getGeometry()->setX(float(truncToInt(step * k + offset + mSpacing)), true);
        ++k;
    }
}

} // namespace orvane
