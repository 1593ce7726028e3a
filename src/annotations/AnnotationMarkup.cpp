// The annotation markup read into the layer: `markup` elements into nodes,
// their `shape` children into annotations, a pen's `line` segments into
// strokes; and a node written back as text.

#include <cctype>
#include <cmath>
#include <cstdint>

#include <libxml/tree.h>

#include "annotations/AnnotationMeasure.h"
#include "annotations/AnnotationPencil.h"
#include "annotations/ImageAnnotationsLayer.h"
#include "foundation/TextConv.h"
#include "foundation/XmlDoc.h"
#include "markup/AttributeValues.h"

namespace orvane {

namespace {

// Accepts null and non-element nodes (text, comments) and answers false, so callers can pass each
// sibling in turn. The comparison is case-sensitive.
bool isNamed(xmlNodePtr node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// xmlGetProp hands back an allocated copy, so the text is moved into a string and the copy freed
// here. An absent attribute gives nullopt, while an empty one gives an empty string; callers use
// the difference to pick their defaults.
std::optional<std::string> attribute(xmlNodePtr element, const char* name)
{
    xmlChar* value = xmlGetProp(element, reinterpret_cast<const xmlChar*>(name));
    if (!value) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

/// A `line` value as atof reads it; false for one that is no finite
/// number as a float ("nan", "inf", "1e300"): a point there would make
/// frames and vertices of NaN.
bool readLineValue(xmlNodePtr line, const char* name, float& out)
{
    const std::optional<std::string> text = attribute(line, name);
    if (!text) return true; // the default stays
    // Skips blanks and one sign so that " -inf" and "+nan" are recognised by their first letters
    // just like "inf" and "nan".
    std::size_t i = 0;
    while (i < text->size() && std::isspace(static_cast<unsigned char>((*text)[i]))) ++i;
    if (i < text->size() && ((*text)[i] == '+' || (*text)[i] == '-')) ++i;
    const std::string head = text->substr(i, 3);
    if (head.size() == 3 && (std::tolower(head[0]) == 'i' || std::tolower(head[0]) == 'n') &&
        (std::tolower(head[1]) == 'n' || std::tolower(head[1]) == 'a'))
        return false;
    // Narrowed to float before the check: 1e300 is finite as a double and becomes infinite only as
    // a float.
    const float value = float(leadingNumber(*text, false));
    if (!std::isfinite(value)) return false;
    out = value;
    return true;
}

// The colour is state of the layer, not of the shape. A shape without `color` leaves the last
// colour set in place, so the order of the shapes matters.
void applyColour(qvlAnnotationsLayer& layer, xmlNodePtr shape)
{
    const std::optional<std::string> colour = attribute(shape, "color");
    if (!colour) return;
    parseAnnotationColor(*colour, layer.mDrawingColour.red, layer.mDrawingColour.green, layer.mDrawingColour.blue);
}

// Gives -1 for every other word, "area" included; the caller then leaves the measure's line mode
// and axis alone.
int measureAxis(const std::string& mode)
{
    if (mode == "diagonal") return qvlAnnotationMeasure::kDiagonal;
    if (mode == "horizontal") return qvlAnnotationMeasure::kHorizontal;
    if (mode == "vertical") return qvlAnnotationMeasure::kVertical;
    return -1;
}

} // namespace

// Returns true even when the text yields no document. A given markupId does two things: it turns
// on merging into known nodes, and it replaces the id when the root itself is a `markup`. Under
// any other root the elements keep their own ids. The nodes read here belong to `parsed`, so none
// may be held after the return.
bool ImageAnnotationsLayer::loadMarkup(const std::string& text, const std::optional<std::string>& markupId)
{
    const myXmlDoc parsed(text);
    xmlNodePtr root = parsed.document ? xmlDocGetRootElement(parsed.document) : nullptr;
    if (!root) return true;
    const bool merge = markupId.has_value();
    if (isNamed(root, "markup")) {
        // Has to precede readMarkupElement, which looks the node up by this attribute: with id "a"
        // in the text and markupId "b", node "b" is the one merged.
        if (markupId) setMarkupAttribute(root, "id", *markupId);
        (void)readMarkupElement(root, merge);
    } else {
        (void)readMarkupList(root->children, merge);
    }
    return true;
}

bool ImageAnnotationsLayer::readMarkupList(xmlNodePtr first, bool merge)
{
    for (xmlNodePtr node = first; node; node = node->next)
        if (isNamed(node, "markup")) (void)readMarkupElement(node, merge);
    return true;
}

// Either merges into the node with the same id or adds a new one; both ways end by creating
// annotations from the `shape` children. Without `merge`, or without an id, the adding path is
// taken.
bool ImageAnnotationsLayer::readMarkupElement(xmlNodePtr element, bool merge)
{
    if (!isNamed(element, "markup")) return false;
    const std::optional<std::string> id = attribute(element, "id");
    std::shared_ptr<qvlAnnotationNode> node = merge && id ? findNode(*id) : nullptr;
    if (node) {
        mCurrentNode = node;
        if (xmlNodePtr stored = node->storedElement()) {
            for (xmlAttrPtr a = element->properties; a; a = a->next) {
                const std::optional<std::string> value = attribute(element, reinterpret_cast<const char*>(a->name));
                // The old attribute is removed from `stored` while the loop walks `element`, so
                // the iteration is not disturbed. Attributes that the new markup doesn't mention
                // keep their stored values.
                if (xmlAttrPtr old = xmlHasProp(stored, a->name)) xmlRemoveProp(old);
                setMarkupAttribute(stored, reinterpret_cast<const char*>(a->name), value.value_or(""));
            }
            // Children are copied deeply because the originals belong to the parsed document.
            // Shapes are left out, as they become annotations below.
            for (xmlNodePtr child = element->children; child; child = child->next)
                if (child->type == XML_ELEMENT_NODE && !isNamed(child, "shape"))
                    xmlAddChild(stored, xmlCopyNode(child, 1));
        } else {
            node->setStoredElement(element);
        }
        node->mModified = timestamp();
    } else {
        // Must be asked before addNode, since the id may be found afterwards just because the node
        // was added.
        const bool existed = id && findNode(*id);
        (void)addNode(id.value_or(""));
        // The node to fill is taken from mCurrentNode after addNode. If there is none, the element
        // and its shapes are skipped, and the result is still true.
        node = mCurrentNode.lock();
        if (!node) return true;
        // A markup read and written again keeps the time it was made.
        if (!existed)
            if (const std::optional<std::string> created = attribute(element, "created")) node->mCreated = *created;
        node->setStoredElement(element);
    }
    (void)createFromShapeElement(element->children);
    return true;
}

bool ImageAnnotationsLayer::createFromShapeElement(xmlNodePtr first)
{
    for (xmlNodePtr shape = first; shape; shape = shape->next) {
        if (!isNamed(shape, "shape")) continue;
        const std::optional<std::string> type = attribute(shape, "type");
        if (type == "pen") {
            (void)createPenFromShapeElement(shape);
            continue;
        }
        // `left` and `top` win over `x` and `y` when both are present; an empty `left` still
        // counts as present.
        const std::optional<std::string> left = attribute(shape, "left") ? attribute(shape, "left") : attribute(shape, "x");
        const std::optional<std::string> top = attribute(shape, "top") ? attribute(shape, "top") : attribute(shape, "y");
        const std::optional<std::string> right = attribute(shape, "right"), bottom = attribute(shape, "bottom");
        // Server text as atoi reads it, saturating; the sizes in 64 bits so
        // that no difference of two ints overflows.
        const std::int64_t x = left ? leadingInt(*left) : 0, y = top ? leadingInt(*top) : 0;
        // A size needs both edges given as `left` and `right`: 10 and 50 give 40, while `x` with
        // `right` gives 0. The height below follows the same rule.
        const std::int64_t width = left && right ? leadingInt(*right) - x : 0;
        const std::int64_t height = top && bottom ? leadingInt(*bottom) - y : 0;
        // Runs before the type check, so even a shape without a type changes the drawing colour
        // for those after it.
        applyColour(*this, shape);
        if (!type) continue;
        // The order is top, left, bottom, right: left 10, top 20, right 50 and bottom 40 become
        // {20, 10, 40, 50}.
        const qvlRect rect{double(y), double(x), double(y + height), double(x + width)};
        const std::shared_ptr<qvlAnnotationBase> annotation = createAnnotation(*type, rect);
        if (!annotation) continue;
        const auto measure = std::dynamic_pointer_cast<qvlAnnotationMeasure>(annotation);
        const std::optional<std::string> mode = attribute(shape, "mode");
        if (measure && mode && measureAxis(*mode) >= 0) {
            measure->mLineMode = true;
            measure->mAxis = measureAxis(*mode);
        }
    }
    return true;
}

// The pencil is created with an empty rectangle, filled from the `line` children, and gets its
// frame from the points at the end. A line with an unreadable value is dropped and the rest are
// still read.
bool ImageAnnotationsLayer::createPenFromShapeElement(xmlNodePtr shape)
{
    if (!shape) return false;
    applyColour(*this, shape);
    const auto pen = std::dynamic_pointer_cast<qvlAnnotationPencil>(createAnnotation("pen", qvlRect{0, 0, 0, 0}));
    if (!pen) return false;
    pen->beginStroke();
    for (xmlNodePtr line = shape->children; line; line = line->next) {
        if (!isNamed(line, "line")) continue;
        float x1 = 0, y1 = 0;
        if (!readLineValue(line, "x1", x1) || !readLineValue(line, "y1", y1)) continue;
        // A missing end coordinate falls back to the start, so a line with just x1 and y1 becomes
        // a segment of no length.
        float x2 = x1, y2 = y1;
        if (!readLineValue(line, "x2", x2) || !readLineValue(line, "y2", y2)) continue;
        if (pen->mStrokes.empty()) pen->beginStroke();
        // Segments of whole numbers that meet join into one stroke.
        const qvlAnnotationPencil::Point start{std::trunc(x1), std::trunc(y1)};
        // The start is truncated before it is compared with the last point. After a segment ending
        // at (5, 5), a line from (5, 5) adds just its end; after one ending at (5.5, 5), no
        // truncated start can match, and a new stroke begins.
        if (pen->mStrokes.back().empty() || pen->mStrokes.back().back() != start) {
            pen->beginStroke();
            pen->mStrokes.back().push_back({x1, y1});
        }
        pen->mStrokes.back().push_back({x2, y2});
    }
    // Needed after the last point: the frame is still the empty one from creation until it is
    // computed from the strokes.
    pen->saveFrame(false);
    return true;
}

std::optional<std::string> ImageAnnotationsLayer::nodeMarkup(const std::string& id)
{
    const std::shared_ptr<qvlAnnotationNode> node = findNode(id);
    if (!node) return std::nullopt;
    return node->markupText();
}

} // namespace orvane
