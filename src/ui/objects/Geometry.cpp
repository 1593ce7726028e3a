/*
 * Turns position and size expressions into a rectangle relative to the parent and an absolute one
 * in device pixels. The setters only store an input; the arithmetic is all in update, which reads
 * the stored expressions, parent, margin and offsets. Setters called with recompute off leave the
 * rectangles stale, so a caller can change several values and pay for one update at the end.
 */
#include "ui/objects/Geometry.h"

#include <cmath>
#include <string>
#include <utility>

#include "foundation/Logger.h"
#include "foundation/TextConv.h"
#include "markup/AttributeValues.h"
#include "ui/objects/UIScale.h"

namespace orvane {

namespace {

const myLogger& geometryLog()
{
    // Allocated once and never deleted, so it stays usable while static objects are being
    // destroyed at exit.
    static const myLogger* log = new myLogger(myLoggerSettings{"qvl_uiobjects", {}, true, {}, 0});
    return *log;
}

std::string attributeText(xmlNodePtr element, const char* name) { return readTextAttribute(element, name, {}); }

// int(pixels / scale + 0.49), saturating for pixel counts beyond an int.
std::string logicalPixels(float pixels)
{
    // Adding 0.49 before the cut rounds to nearest, with exact halves going down: at scale 2, 101
    // pixels give 50.99 and so 50. The range checks below must precede the cast, which is
    // undefined for NaN or values beyond an int.
    const double logical = double(pixels) / double(ui::uiScale()) + 0.49;
    if (std::isnan(logical)) return "0";
    if (logical <= -2147483648.0) return "-2147483648";
    if (logical >= 2147483647.0) return "2147483647";
    return std::to_string(int(logical));
}

} // namespace

void qvlUIGeometry::readXmlAttributes(xmlNodePtr element)
{
    xExpr = attributeText(element, "x");
    yExpr = attributeText(element, "y");
    widthExpr = attributeText(element, "width");
    heightExpr = attributeText(element, "height");
    update(false);
}

void qvlUIGeometry::setFixedRect(const qvlRect& rect, bool verbose)
{
    // Passing a rectangle of zero width hands control back to the expressions.
    fixedRect = rect;
    update(verbose);
}

void qvlUIGeometry::setParentRect(const qvlRect& rect)
{
    parentRect = rect;
    update(false);
}

void qvlUIGeometry::setX(float pixels, bool recompute)
{
    xExpr = logicalPixels(pixels);
    if (recompute) update(false);
}

void qvlUIGeometry::setY(float pixels, bool recompute)
{
    yExpr = logicalPixels(pixels);
    if (recompute) update(false);
}

void qvlUIGeometry::setWidth(float pixels, bool recompute)
{
    widthExpr = logicalPixels(pixels);
    if (recompute) update(false);
}

void qvlUIGeometry::setHeight(float pixels, bool recompute)
{
    heightExpr = logicalPixels(pixels);
    if (recompute) update(false);
}

bool qvlUIGeometry::update(bool verbose)
{
    const float scale = ui::uiScale();
    const float W = float(parentRect.right - parentRect.left);
    const float H = float(parentRect.bottom - parentRect.top);
    const int m = margin;
    const int mU = int(float(m) / scale + 0.49f);
    if (verbose)
        geometryLog().print("update: parentHeight=%d, offsetFromParent=%d, relativeTop=%d, parentTop=%d\n", truncToInt(H),
                            truncToInt(offsetFromParentY), truncToInt(relativeRect.top), truncToInt(parentRect.top));

    // The reference for the expressions is the parent less the margin on both sides: 200 pixels
    // with a margin of 10 leave 180.
    const float referenceW = W - float(2 * m);
    const float referenceH = H - float(2 * m);
    const float x = parseScaledFloatExpression(xExpr.c_str(), 0, referenceW);
    const float left = x + float(m);
    // The fallback width is in logical pixels, hence the division by the scale and the use of mU
    // instead of m: a 400-pixel parent at scale 2 without margin gives 200.
    const float w = parseScaledFloatExpression(widthExpr.c_str(), W / scale - float(2 * mU), referenceW);
    const float right = left + w - float(m);
    const float y = parseScaledFloatExpression(yExpr.c_str(), 0, referenceH);
    const float top = y + float(m);
    const float h = parseScaledFloatExpression(heightExpr.c_str(), H / scale - float(2 * mU), referenceH);
    const float bottom = top + h - float(m);

    qvlRect relative{double(top + offsetFromParentY), double(left + offsetFromParentX),
                     double(bottom + offsetFromParentY), double(right + offsetFromParentX)};
    // A negative width or height would put the edges in reverse order; swapping keeps left <=
    // right and top <= bottom.
    if (relative.left > relative.right) std::swap(relative.left, relative.right);
    if (relative.top > relative.bottom) std::swap(relative.top, relative.bottom);
    relativeRect = relative;

    const qvlRect before = absoluteRect;
    // Width alone decides, so a fixed rectangle of zero height still wins. relativeRect follows
    // the expressions in both cases.
    if (fixedRect.right - fixedRect.left == 0) {
        absoluteRect = {parentRect.top + relative.top, parentRect.left + relative.left,
                        parentRect.top + relative.bottom, parentRect.left + relative.right};
        if (verbose)
            geometryLog().print("mAbsolute: left=%d, right=%d, top=%d, bottom=%d\n", truncToInt(absoluteRect.left),
                                truncToInt(absoluteRect.right), truncToInt(absoluteRect.top),
                                truncToInt(absoluteRect.bottom));
    } else {
        absoluteRect = fixedRect;
    }
    return !(absoluteRect == before);
}

} // namespace orvane
