// Building a box from its markup: parsing, the walk over the root's
// children, and the creators that make (or reuse) a render per element.

#include <cstring>

#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"
#include "shell/PageChannel.h"
#include "ui/layers/LayerMaster.h"
#include "markup/UIObjectsLayer.h"
#include "ui/objects/ScrollBar.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/renders/AnimatedImage.h"
#include "ui/renders/BoxRenders.h"
#include "ui/renders/ProgressBar.h"
#include "ui/renders/UIImage.h"
#include "ui/text/TextField.h"

namespace orvane {

namespace {

// The comparison is exact and case-sensitive: "Image" does not match "image". A null element must
// be ruled out before the call, as createChild does for the creators.
bool named(xmlNodePtr element, const char* name) { return xmlStrEqual(element->name, BAD_CAST name); }

// Indentation between elements: the partial-element repair would take any
// longer text for an element that lost its "<".
bool isBlankText(xmlNodePtr node)
{
    if (node->type != XML_TEXT_NODE) return false;
    // Null or empty content ends the loop at once and counts as blank. The terminating zero never
    // reaches strchr, which would otherwise report it as found.
    for (const xmlChar* c = node->content; c && *c; ++c)
        if (!std::strchr(" \t\r\n", int(*c))) return false;
    return true;
}

// The render at the reuse counter when the list has one, else a new one
// appended; the counter moves on either way.
template <class Render, class List, class Make>
std::shared_ptr<Render> reuseOrMake(List& list, int& counter, Make make)
{
    // The counter is the position of the next element of this kind. With two renders in the list,
    // counters 0 and 1 return those two and counter 2 appends a third. A null entry inside the
    // list is filled in place, so later positions do not shift. The cast is unchecked, so the list
    // must hold only renders that really are a Render.
    std::shared_ptr<Render> render;
    if (counter >= 0 && std::size_t(counter) < list.size() && list[std::size_t(counter)]) {
        render = std::static_pointer_cast<Render>(list[std::size_t(counter)]);
    } else {
        render = make();
        if (std::size_t(counter) < list.size())
            list[std::size_t(counter)] = render;
        else
            list.push_back(render);
    }
    ++counter;
    return render;
}

} // namespace

// Replaces the box's content with the given markup and builds it straight away. The result is true
// even when parsing fails: the failure is only printed, and if there is no document
// buildFromDocument returns early with mNeedsBuild still set.
bool qvlUIObjectRect::loadFromMarkup(const std::string& text)
{
    checkUIThread();
    mMarkupText = text;
    clearMarkup();
    mMarkupDocument = std::make_shared<myXmlDoc>();
    if (mMarkupDocument->parse(text, true) && mMarkupDocument->document) {
        xmlDocPtr document = mMarkupDocument->document;
        // libxml2 frees the name together with the document, so the old string has to be released
        // first and the new one has to come from libxml2's own allocator. A pointer into mId would
        // be freed twice.
        if (document->name) xmlFree(document->name);
        document->name = reinterpret_cast<char*>(xmlStrdup(BAD_CAST mId.c_str()));
    } else {
        debugPrint(stderr, "failed parsing for %s\n", mId.c_str());
    }
    // Must be set before the call below, which does nothing while the flag is false.
    mNeedsBuild = true;
    buildFromDocument();
    mOpacity = 255;
    return true;
}

// Runs once for each time mNeedsBuild is set, so further calls are cheap and add no children.
// onChildrenBuilt comes last, when the whole walk is over, and also runs for a document without a
// root element.
void qvlUIObjectRect::buildFromDocument()
{
    checkUIThread();
    if (!mMarkupDocument || !mMarkupDocument->document || !mNeedsBuild) return;
    // Each build starts again at the first render of every kind. Without the reset, reuseOrMake
    // would go on from the end of the last build and append new renders instead of returning the
    // ones already held.
    mReuseImages = mReuseTextFields = mReuseSeparators = mReuseRects = 0;
    if (const xmlNodePtr root = xmlDocGetRootElement(mMarkupDocument->document)) buildChildren(root);
    mNeedsBuild = false;
    onChildrenBuilt();
}

// Gives each child element first to parseAttributes and only makes something of it when that
// declines. A null element skips the walk, but the hold timer and the fixed rectangle are still
// set up below.
void qvlUIObjectRect::buildChildren(xmlNodePtr element)
{
    if (element) {
        // The element may come from another document (a parent's nested
        // object): only the box's own document is told about repairs.
        myXmlDoc* document =
            mMarkupDocument && mMarkupDocument->document == element->doc ? mMarkupDocument.get() : nullptr;
        // The walk steps along the original nodes, never along the repaired child, which may be a
        // separate copy that is freed before the next step.
        for (xmlNodePtr node = element->children; node; node = node->next) {
            if (isBlankText(node)) continue;
            const xmlNodePtr child = repairPartialXmlElement(node, document);
            if (!child) continue;
            if (!parseAttributes(child)) createChild(child);
            // Has to follow createChild, since the creators still read the element. Both pointers
            // are passed so that a copy can be told from the node it was made from.
            checkFreeFixElementNode(child, node, document);
        }
        // Every repaired copy was freed above: the document is the box's again.
        if (document) document->repairTouched = false;
    }
    // Waits until the children exist because an image among them may have handed its hold action
    // and delay to the box through adoptImageActions.
    configureHoldTimer();
    if (!mHasTitleBar && !mDraggable) setFixedRect(0, 0, 0, 0);
}

// The creators each test for their own element names, and no name is shared, so at most one of
// them acts and the chain stops there. An unknown element is refused by all and the result is
// false. A new kind of child needs a creator added to this chain.
bool qvlUIObjectRect::createChild(xmlNodePtr element)
{
    if (!element || element->type != XML_ELEMENT_NODE) return false;
    return createProgressBarChild(element) || createScrollBarChild(element) || createTextFieldChild(element) ||
           createImageChild(element) || createRectChild(element) || createObjectChild(element) ||
           createAnimatedImageChild(element) || createSeparationChild(element);
}

bool qvlUIObjectRect::createProgressBarChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "progressBar")) return false;
    // A box has one background: a second progressBar element is applied to the same render instead
    // of making another.
    if (!mBackground) mBackground = makeUIProgressBar(master, std::static_pointer_cast<qvlUIObject>(shared_from_this()));
    addRender(mBackground, element);
    return true;
}

bool qvlUIObjectRect::createScrollBarChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "scrollBar")) return false;
    auto bar = makeUIScrollBarInRect(master, std::static_pointer_cast<qvlUIObject>(shared_from_this()));
    // Only the exact word: "Horizontal" makes the vertical bar.
    std::shared_ptr<qvlUIScrollBarInRect>& slot =
        readTextAttribute(element, "orientation", "horizontal") == "horizontal" ? mHorizontalScrollBar
                                                                                : mVerticalScrollBar;
    // The bar being replaced gives up its texture before the slot lets go of it. Bars are made
    // anew for every element, so of two with the same orientation the later one stays.
    if (slot) slot->releaseTexture();
    slot = bar;
    bar->initialise();
    bar->mSticky = readBoolAttribute(element, "sticky", false);
    addRender(bar, element);
    return true;
}

bool qvlUIObjectRect::createTextFieldChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "textField")) return false;
    const auto self = std::static_pointer_cast<qvlUIObject>(shared_from_this());
    auto field = reuseOrMake<qvlUITextField>(mTextFields, mReuseTextFields,
                                             [&] { return std::make_shared<qvlUITextField>(master, self); });
    addRender(field, element);
    return true;
}

// Copies only the actions the image really has, so an empty one leaves the box's own in place.
// When several images transfer an onClick, the last one built wins. The hold delay travels with
// the hold action, as one makes no sense without the other.
void qvlUIObjectRect::adoptImageActions(const qvlUIImage& image)
{
    if (!image.mTransferAction) return;
    if (!image.mOnClick.empty()) mOnClick = image.mOnClick;
    if (!image.mOnRightClick.empty()) mOnRightClick = image.mOnRightClick;
    if (!image.mOnHold.empty()) {
        mOnHold = image.mOnHold;
        setHoldTriggerDelay(image.mHoldTriggerDelay);
    }
    if (!image.mOnRelease.empty()) mOnRelease = image.mOnRelease;
}

bool qvlUIObjectRect::createImageChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "image")) return false;
    const auto self = std::static_pointer_cast<qvlUIObject>(shared_from_this());
    auto image = reuseOrMake<qvlUIImage>(mImages, mReuseImages, [&] { return makeUIImage(master, self); });
    addRender(image, element);
    // Comes after addRender, which is handed the element, so that the image's actions are looked
    // at once its markup has been applied.
    if (adoptsRenderActions()) adoptImageActions(*image);
    return true;
}

bool qvlUIObjectRect::createRectChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "rect")) return false;
    const auto self = std::static_pointer_cast<qvlUIObject>(shared_from_this());
    auto rect = reuseOrMake<qvlUIRectRender>(mRects, mReuseRects,
                                             [&] { return std::make_shared<qvlUIRectRender>(master, self); });
    addRender(rect, element);
    return true;
}

bool qvlUIObjectRect::createObjectChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !(named(element, "objectXml") || named(element, "root"))) return false;
    const std::shared_ptr<qvlUIObjectsLayer> layer = master->getUIObjectsLayer();
    if (!layer) return false;
    const auto self = std::static_pointer_cast<qvlUIObject>(shared_from_this());
    // The nested object is built from this element, which still belongs to the outer document.
    // That is the case buildChildren allows for when it compares documents. There is no reuse
    // counter for children: each call that succeeds appends one.
    const std::shared_ptr<qvlUIObject> child = layer->createObjectFromXml(element, "button", self, false);
    if (!child) return false;
    mChildObjects.push_back(child);
    return true;
}

bool qvlUIObjectRect::createAnimatedImageChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "animatedImage")) return false;
    const auto self = std::static_pointer_cast<qvlUIObject>(shared_from_this());
    // Shares both list and counter with plain images, so the two kinds are numbered together in
    // document order. For "image, animatedImage" the second element takes position 1.
    auto image = reuseOrMake<qvlUIImage>(mImages, mReuseImages, [&] { return makeUIAnimatedImage(master, self); });
    addRender(image, element);
    // Unlike a plain image, this one does not ask adoptsRenderActions first; only the image's own
    // mTransferAction decides.
    adoptImageActions(*image);
    return true;
}

bool qvlUIObjectRect::createSeparationChild(xmlNodePtr element)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master || !named(element, "listItemSeparation")) return false;
    const auto self = std::static_pointer_cast<qvlUIObject>(shared_from_this());
    auto line = reuseOrMake<qvlUISeparationLine>(mSeparators, mReuseSeparators,
                                                 [&] { return std::make_shared<qvlUISeparationLine>(master, self); });
    addRender(line, element);
    return true;
}

} // namespace orvane
