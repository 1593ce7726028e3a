/*
 * Runs the note markups drawn over an image and turns them into XML for saving. A call on the
 * layer finds a node by id, works on that node's annotations and may report to the page through
 * sendEvent, whose callback can call back into the layer. For a save, each annotation fills a
 * qvlShapeRecord, and the node joins these records to the stored element either as a libxml2 tree
 * (toMarkup) or as text (markupText), so both ways must stay in step. Weak references to the
 * current node, the selection and the callback owners are locked at each use and may turn out
 * empty.
 */
#include "ui/layers/AnnotationsLayer.h"

#include <algorithm>
#include <cstdint>

#include "foundation/TextConv.h"
#include "foundation/TimeText.h"
#include "shell/PageChannel.h"

namespace orvane {

// --- annotations ----------------------------------------------------------------

void qvlAnnotationBase::release()
{
    checkUIThread();
    // The owner is dropped first, so owner() already returns null for whatever the base release
    // calls.
    mOwner.reset();
    qvlLayerWidget::release();
}

std::string annotationColorText(const uiColor& colour)
{
    // Cut toward zero, but a hair's breadth short of a whole percentage
    // counts as it: 53% is read back as 0.53f, whose hundredfold is 52.99...,
    // and every save would take a percent off the colour. Past 10000 % a
    // float fraction no longer holds the whole percentage (2147483647 % read
    // back as 2147483600 %): the value saturates there.
    const auto percent = [](float c) {
        // Traced: 0.53f gives 52.999997, the nudge makes it 53.000997, and the cut leaves 53. The
        // nudge takes the sign of the value, so -0.53f gives -53 and not -52.
        const double v = std::clamp(double(c) * 100.0, -10000.0, 10000.0);
        return std::to_string(truncToInt(v + (v < 0 ? -1e-3 : 1e-3)));
    };
    return "rgb(" + percent(colour.red) + "%," + percent(colour.green) + "%," + percent(colour.blue) + "%)";
}

void setMarkupAttribute(xmlNodePtr element, const char* name, const std::string& value)
{
    // libxml2 copies the value and escapes it when the element is dumped, so plain text goes in
    // here; escaping it beforehand would escape it twice.
    xmlSetProp(element, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(value.c_str()));
}

qvlShapeRecord qvlAnnotationBase::shapeRecord()
{
    qvlShapeRecord record;
    // Attribute names are stored as bare pointers, so whatever an override adds must be a literal
    // or other text that outlives the record. The values are owned strings.
    record.attributes = {{"type", mTypeName}, {"color", annotationColorText(mLineColour)}};
    return record;
}

namespace {

const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// An attribute value as libxml2 writes it between double quotes.
void appendEscaped(std::string& out, const std::string& value)
{
    // Each source character is looked at once, so the ampersands written here are not escaped
    // again. Newline, carriage return and tab become character references because an XML parser
    // turns raw ones inside an attribute into spaces, and the value would not survive a reload.
    for (const char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case '\t': out += "&#9;"; break;
        default: out += c; break;
        }
    }
}

// The order matches the four strings of a record's line; appendText and toElement both index the
// two side by side.
const char* const kLineNames[] = {"x1", "y1", "x2", "y2"};

} // namespace

// Must produce what toElement's element would give when dumped without formatting: no line breaks
// or indentation, and the short closing form when there are no lines. Only values are escaped, so
// names have to be valid XML names already.
void qvlShapeRecord::appendText(std::string& out) const
{
    out += "<shape";
    for (const auto& [name, value] : attributes) {
        out += ' ';
        out += name;
        out += "=\"";
        appendEscaped(out, value);
        out += '"';
    }
    if (lines.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    for (const std::array<std::string, 4>& line : lines) {
        out += "<line";
        for (int k = 0; k < 4; ++k) {
            out += ' ';
            out += kLineNames[k];
            out += "=\"";
            appendEscaped(out, line[std::size_t(k)]);
            out += '"';
        }
        out += "/>";
    }
    out += "</shape>";
}

xmlNodePtr qvlShapeRecord::toElement() const
{
    xmlNodePtr shape = xmlNewNode(nullptr, xml("shape"));
    // A new element: its attributes are appended without a search.
    for (const auto& [name, value] : attributes) xmlNewProp(shape, xml(name), xml(value.c_str()));
    for (const std::array<std::string, 4>& values : lines) {
        // xmlNewChild appends after the existing children, so the segments keep the record's
        // order. The new child belongs to the shape and is freed with it.
        xmlNodePtr line = xmlNewChild(shape, nullptr, xml("line"), nullptr);
        for (int k = 0; k < 4; ++k) xmlNewProp(line, xml(kLineNames[k]), xml(values[std::size_t(k)].c_str()));
    }
    return shape;
}

// --- nodes ------------------------------------------------------------------------

qvlAnnotationNode::qvlAnnotationNode(const std::shared_ptr<qvlLayerMaster>& master,
                                     const std::shared_ptr<qvlAnnotationsLayer>& layer)
    : mMaster(master), mLayer(layer), checkUIThread(master)
{
}

qvlAnnotationNode::~qvlAnnotationNode()
{
    // The lock fails when the layer itself is being destroyed, so this matters for a node that
    // goes away while its layer lives on. Without it the layer would keep the unfinished
    // annotation of a vanished node as its pending one.
    const std::shared_ptr<qvlAnnotationsLayer> layer = mLayer.lock();
    if (layer && layer->mPending && std::find(mItems.begin(), mItems.end(), layer->mPending) != mItems.end())
        layer->mPending.reset();
}

void qvlAnnotationNode::removeItem(const std::shared_ptr<qvlAnnotationBase>& annotation)
{
    checkUIThread();
    const auto at = std::find(mItems.begin(), mItems.end(), annotation);
    if (at == mItems.end()) return;
    // Kept until the bookkeeping below is done: the node may hold the last reference.
    const std::shared_ptr<qvlAnnotationBase> removed = *at;
    mItems.erase(at);
    // The selection is weak, but `removed` keeps the annotation alive, so it can still be locked
    // and compared here.
    if (mSelected.lock() == removed) mSelected.reset();
    if (const std::shared_ptr<qvlAnnotationsLayer> layer = mLayer.lock(); layer && layer->mPending == removed)
        layer->mPending.reset();
}

void qvlAnnotationNode::setActive(bool active, bool readOnly)
{
    checkUIThread();
    // Walks a copy, so a hook that adds or removes annotations cannot invalidate the loop, and
    // each annotation stays alive until its hooks have returned.
    for (const std::shared_ptr<qvlAnnotationBase>& item : std::vector(mItems)) {
        if (!item) continue;
        if (active) {
            item->beginInteraction();
            item->activate();
        } else {
            item->deactivate();
        }
    }
    // Set after the loop, so the hooks above still see the previous read-only flag and selection.
    mReadOnly = readOnly;
    mSelected.reset();
}

void qvlAnnotationNode::setItemsActive(bool active)
{
    checkUIThread();
    for (const std::shared_ptr<qvlAnnotationBase>& item : mItems)
        if (item) item->setActive(active);
}

void qvlAnnotationNode::reportSelectedValue()
{
    const std::shared_ptr<qvlAnnotationsLayer> layer = mLayer.lock();
    const std::shared_ptr<qvlAnnotationBase> selected = mSelected.lock();
    if (!layer || !selected) return;
    const auto& slot = layer->clipboardCallback();
    // The strong reference keeps the callback's owner alive during the call. The value text is
    // worked out only once there is someone to receive it, and an empty text is not sent.
    const std::shared_ptr<void> target = slot.owner.lock();
    if (!slot.function || !target) return;
    const std::string text = selected->getValueText();
    if (!text.empty()) slot.function(target, text);
}

void qvlAnnotationNode::setEditing(bool editing)
{
    checkUIThread();
    mEditing = editing;
    // Reaches the annotations present now; one added to mItems later does not get the flag from
    // here.
    for (const std::shared_ptr<qvlAnnotationBase>& item : mItems)
        if (item) item->setEditing(editing);
}

namespace {

bool isNamed(xmlNodePtr node, const char* name)
{
    // libxml2 keeps a namespace prefix apart from the name, so an element matches with or without
    // a prefix. Text and comment nodes fail the type test.
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

/// Every attribute of that name, whatever its namespace.
void removeAttribute(xmlNodePtr element, const char* name)
{
    while (xmlAttrPtr attribute = xmlHasProp(element, reinterpret_cast<const xmlChar*>(name))) xmlRemoveProp(attribute);
}

} // namespace

void qvlAnnotationNode::setStoredElement(xmlNodePtr element)
{
    checkUIThread();
    // The old element goes first, so a null argument or a failed copy leaves none stored, and the
    // next save starts from a bare markup element.
    mStoredElement.reset();
    if (!element) return;
    xmlNodePtr copy = xmlCopyNode(element, 1);
    if (!copy) return;
    for (xmlNodePtr child = copy->children; child;) {
        // Read before the child may be freed, since its links are gone afterwards.
        xmlNodePtr next = child->next;
        if (isNamed(child, "shape")) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        child = next;
    }
    mStoredElement.reset(copy);
}

namespace {

/// The stored element (or a new `markup`) with the node's id and stamps last.
xmlNodePtr markupWithoutShapes(xmlNodePtr stored, const qvlAnnotationNode& node)
{
    // Works on a copy, so the stored element stays as it is for the next save.
    xmlNodePtr markup = stored ? xmlCopyNode(stored, 1) : xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("markup"));
    if (!markup) return nullptr;
    // Setting an existing attribute would leave it at its old place. Removed first and then set,
    // the three end up after all the others in a fixed order. An empty stamp is still written, as
    // an empty attribute.
    for (const char* name : {"id", "created", "modified"}) removeAttribute(markup, name);
    setMarkupAttribute(markup, "id", node.mMarkupId);
    setMarkupAttribute(markup, "created", node.mCreated);
    setMarkupAttribute(markup, "modified", node.mModified);
    return markup;
}

} // namespace

xmlNodePtr qvlAnnotationNode::toMarkup()
{
    xmlNodePtr markup = markupWithoutShapes(mStoredElement.get(), *this);
    if (!markup) return nullptr;
    // xmlAddChild hands each shape over to the markup, so freeing the returned element frees them
    // too. The shapes follow the children kept from the stored element.
    for (const std::shared_ptr<qvlAnnotationBase>& item : mItems)
        if (item)
            if (xmlNodePtr shape = item->toShapeElement()) xmlAddChild(markup, shape);
    return markup;
}

std::string qvlAnnotationNode::markupText()
{
    // The element's own part through libxml2, the shapes (a pen's thousands
    // of segments) straight from their records: building and freeing their
    // elements took most of a save.
    xmlNodePtr markup = markupWithoutShapes(mStoredElement.get(), *this);
    if (!markup) return {};
    std::string text;
    if (xmlBufferPtr buffer = xmlBufferCreate()) {
        // Level and format are 0, so nothing is indented and the text ends exactly with the
        // element's closing characters, which the splicing below relies on. If the dump fails the
        // text stays empty, neither splice matches and the result is empty.
        if (xmlNodeDump(buffer, nullptr, markup, 0, 0) >= 0)
            text.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), std::size_t(xmlBufferLength(buffer)));
        xmlBufferFree(buffer);
    }
    // The closing tag has to repeat the name as dumped, prefix included: prefix "a" and name
    // "markup" give "a:markup". Name and emptiness are both taken before xmlFreeNode, as they live
    // in the element.
    std::string name = reinterpret_cast<const char*>(markup->name);
    if (markup->ns && markup->ns->prefix) name = reinterpret_cast<const char*>(markup->ns->prefix) + (":" + name);
    const bool empty = markup->children == nullptr;
    xmlFreeNode(markup);
    std::string shapes;
    for (const std::shared_ptr<qvlAnnotationBase>& item : mItems)
        if (item) item->shapeRecord().appendText(shapes);
    if (shapes.empty()) return text;
    const std::string closing = "</" + name + ">";
    // Without children the element was dumped in its short form: the last two characters are cut,
    // the start tag is closed, and the shapes and a full closing tag follow. With kept children
    // the shapes go in just before the existing closing tag, the same place toMarkup gives them.
    if (empty && text.size() >= 2 && text.compare(text.size() - 2, 2, "/>") == 0)
        return text.substr(0, text.size() - 2) + ">" + shapes + closing;
    if (text.size() >= closing.size() && text.compare(text.size() - closing.size(), closing.size(), closing) == 0)
        return text.substr(0, text.size() - closing.size()) + shapes + closing;
    return text;
}

// --- the layer ------------------------------------------------------------------

qvlAnnotationsLayer::~qvlAnnotationsLayer()
{
    // The callbacks go before the nodes, so nothing that runs while the nodes are torn down can
    // reach the page.
    mPixelInfo = {};
    mClipboard = {};
    mNoteTool = {};
    clearNodes();
}

std::shared_ptr<qvlAnnotationBase> qvlAnnotationsLayer::createAnnotation(const std::string&, const qvlRect&)
{
    checkUIThread();
    return nullptr;
}

void qvlAnnotationsLayer::setSelected(const std::shared_ptr<qvlAnnotationBase>& annotation)
{
    checkUIThread();
    // Without a current node the selection is dropped silently. It is held weakly, so selecting an
    // annotation does not keep it alive.
    if (const auto node = mCurrentNode.lock()) node->mSelected = annotation;
}

std::shared_ptr<qvlAnnotationBase> qvlAnnotationsLayer::getSelected()
{
    const auto node = mCurrentNode.lock();
    return node ? node->mSelected.lock() : nullptr;
}

std::shared_ptr<qvlAnnotationNode> qvlAnnotationsLayer::findNode(const std::string& id)
{
    // Both ids share one search and the first node in order wins: if the first node has note id
    // "7" and the second has markup id "7", asking for "7" returns the first.
    for (const std::shared_ptr<qvlAnnotationNode>& node : mNodes)
        if (node && (node->mNoteId == id || node->mMarkupId == id)) return node;
    return nullptr;
}

bool qvlAnnotationsLayer::isDraggingItem()
{
    for (const std::shared_ptr<qvlAnnotationNode>& node : mNodes)
        if (node)
            for (const std::shared_ptr<qvlAnnotationBase>& item : node->mItems)
                if (item && item->isImageAnchored()) return true;
    return false;
}

bool qvlAnnotationsLayer::addNode(const std::string& id)
{
    checkUIThread();
    // An empty id is not looked up, because it would match the first node that belongs to no note.
    // An existing node only becomes current; no "created" is sent for it.
    if (!id.empty())
        if (const std::shared_ptr<qvlAnnotationNode> found = findNode(id)) {
            mCurrentNode = found;
            return true;
        }
    // Needs the layer to be held by a shared_ptr; otherwise the node is made without a layer.
    const std::shared_ptr<qvlAnnotationsLayer> self =
        std::static_pointer_cast<qvlAnnotationsLayer>(weak_from_this().lock());
    auto node = std::make_shared<qvlAnnotationNode>(getLayerMaster(), self);
    node->mMarkupId = !id.empty() ? id : !mNoteId.empty() ? mNoteId : nextMarkupId();
    node->mNoteId = mNoteId;
    node->mCreated = timestamp();
    // Stored and made current before the event, so a callback that asks for the node finds it.
    mNodes.push_back(node);
    mCurrentNode = node;
    sendEvent(node, "created");
    return true;
}

void qvlAnnotationsLayer::removeNode(const std::shared_ptr<qvlAnnotationNode>& node)
{
    checkUIThread();
    if (!node) return;
    // The current node is a weak reference and would still lock while someone else holds the node,
    // so it has to be reset by hand.
    if (mCurrentNode.lock() == node) mCurrentNode.reset();
    std::erase(mNodes, node);
}

bool qvlAnnotationsLayer::deleteMarkup(const std::string& id)
{
    checkUIThread();
    const std::shared_ptr<qvlAnnotationNode> node = findNode(id);
    if (!node) return false;
    // Sent while the node is still in the layer, so the callback can look it up. The local
    // reference keeps the node valid even if the callback removes it; removeNode then finds
    // nothing to erase.
    sendEvent(node, "deleted");
    removeNode(node);
    return true;
}

void qvlAnnotationsLayer::clearNodes()
{
    checkUIThread();
    mCurrentNode.reset();
    // Taken out first: a node's destructor looks at the layer's pending pen.
    std::vector<std::shared_ptr<qvlAnnotationNode>> nodes;
    nodes.swap(mNodes);
    nodes.clear();
}

qvlRect qvlAnnotationsLayer::getMarkupBounds(const std::string& id)
{
    const std::shared_ptr<qvlAnnotationNode> node = findNode(id);
    // Only the first annotation counts: a null first entry gives the four -1 values even when
    // others follow.
    if (!node || node->mItems.empty() || !node->mItems.front()) return {-1.0, -1.0, -1.0, -1.0};
    const std::shared_ptr<qvlAnnotationBase>& first = node->mItems.front();
    first->saveFrame(false);
    return first->mImageRect;
}

bool qvlAnnotationsLayer::hasCurrentNodeItems() const
{
    const auto node = mCurrentNode.lock();
    return node && node->mReadOnly && !node->mItems.empty();
}

void qvlAnnotationsLayer::activateMarkup(const std::string& id, bool activate, bool readOnly)
{
    checkUIThread();
    const std::shared_ptr<qvlAnnotationNode> node = findNode(id);
    // Activating the node that is already current changes nothing, not even its read-only flag. An
    // unknown id with no current node also stops here, as both sides are null; with a current node
    // it goes on, and everything ends up deactivated.
    if (node == mCurrentNode.lock() && activate) return;
    for (const std::shared_ptr<qvlAnnotationNode>& each : std::vector(mNodes))
        if (each) each->setActive(false, false);
    mCurrentNode.reset();
    if (!node) return;
    if (activate) mCurrentNode = node;
    // When deactivating, this is the node's second pass. It is needed to store readOnly, which the
    // loop above has just set to false.
    node->setActive(activate, readOnly);
}

void qvlAnnotationsLayer::setEditedMarkup(const std::string& id, bool edited)
{
    checkUIThread();
    const std::shared_ptr<qvlAnnotationNode> node = findNode(id);
    const std::shared_ptr<qvlAnnotationNode> current = mCurrentNode.lock();
    // Editing ends on the current node even when the id is unknown. The current node is replaced
    // only if there was none: with A current, editing B turns A's editing off and B's on, but A
    // stays current.
    if (current && current != node) current->setEditing(false);
    if (!node) return;
    if (edited && !current) mCurrentNode = node;
    node->setEditing(edited);
    node->mReadOnly = !edited;
}

void qvlAnnotationsLayer::setMarkupVisible(const std::string& id, bool visible)
{
    checkUIThread();
    const std::shared_ptr<qvlAnnotationNode> node = findNode(id);
    if (!node) return;
    node->setItemsActive(visible);
    // Sent after the annotations have changed, and without comparing to their earlier state, so
    // repeating a call repeats the event.
    sendEvent(node, visible ? "shown" : "hidden");
}

void qvlAnnotationsLayer::deselectAll()
{
    checkUIThread();
    // Passing false twice also clears each node's read-only flag and selection.
    for (const std::shared_ptr<qvlAnnotationNode>& node : std::vector(mNodes))
        if (node) node->setActive(false, false);
    mCurrentNode.reset();
}

std::string qvlAnnotationsLayer::nextMarkupId() const
{
    // Server text read as atoi reads it, saturating: one wider than int so
    // the largest id still has a successor.
    std::int64_t next = 1;
    for (const std::shared_ptr<qvlAnnotationNode>& node : mNodes) {
        if (!node) continue;
        // Markup ids "3", "12" and "5" give 13. Ids that read as zero or less never raise the
        // counter, so with only those the result is 1. Note ids are not considered.
        const std::int64_t value = leadingInt(node->mMarkupId);
        if (value >= next) next = value + 1;
    }
    return std::to_string(next);
}

std::string qvlAnnotationsLayer::timestamp() { return utcTimeStamp(); }

bool qvlAnnotationsLayer::sendEvent(const std::shared_ptr<qvlAnnotationNode>& node, const std::string& type)
{
    if (!node) return false;
    debugPrint(stderr, "notif:%s\n", type.c_str());
    // Checked after the log line, so silenced events still show up there. The result tells whether
    // the callback was called, not how it fared.
    if (mEventsSilenced || !mNoteTool.function) return false;
    const std::shared_ptr<void> target = mNoteTool.owner.lock();
    if (!target) return false;
    // A copy: the callback may set the slot again.
    const NoteToolFunction function = mNoteTool.function;
    function(target, node->mMarkupId, type);
    return true;
}

void qvlAnnotationsLayer::setPixelInfoCallback(const std::shared_ptr<void>& owner, PixelInfoFunction function)
{
    checkUIThread();
    // A null owner empties the slot even when a function is given. As the owner is held weakly,
    // setting a callback does not prolong its life; once it is gone, locking the slot's owner
    // fails and the function must not be called.
    mPixelInfo = owner ? Slot<PixelInfoFunction>{owner, std::move(function)} : Slot<PixelInfoFunction>{};
}

void qvlAnnotationsLayer::setClipboardCallback(const std::shared_ptr<void>& owner, ClipboardFunction function)
{
    checkUIThread();
    mClipboard = owner ? Slot<ClipboardFunction>{owner, std::move(function)} : Slot<ClipboardFunction>{};
}

void qvlAnnotationsLayer::setNoteToolCallback(const std::shared_ptr<void>& owner, NoteToolFunction function)
{
    checkUIThread();
    mNoteTool = owner ? Slot<NoteToolFunction>{owner, std::move(function)} : Slot<NoteToolFunction>{};
}

} // namespace orvane
