/*
 * Keeps a freehand drawing as strokes, each a run of points joined in order, and derives
 * everything else from them. saveFrame recomputes the bounding box, and moving, hit testing, the
 * link line and the depth mask call it so as not to work with an outdated frame. Drawing and
 * shapeRecord both turn each stroke into separate segments between neighbouring points.
 * checkCreationComplete watches the time since the pen was lifted and reports the finished drawing
 * to the layer once the delay has passed.
 */
#include "annotations/AnnotationPencil.h"

#include <algorithm>
#include <cmath>

#include <GL/glew.h>

#include "annotations/detail/AnnotationGL.h"
#include "foundation/TextConv.h"
#include "ui/layers/Clock.h"
#include "ui/layers/LayerMaster.h"

namespace orvane {

using namespace annotations;

namespace {

// A lift shorter than this is the pen bouncing, not the drawing's end.
constexpr std::int32_t kCompletionDelayMs = 30;

} // namespace

qvlAnnotationPencil::~qvlAnnotationPencil() { qvlAnnotationPencil::release(); }

bool qvlAnnotationPencil::initWithRect(const qvlRect& frame, const std::string& image)
{
    if (!loadStateImages(frame, image, false, 0)) return false;
    mPenDown = false;
    return true;
}

// Outside an image drag the strokes stay where they are and the base class handles the position.
// During one, every point moves by the same amount.
void qvlAnnotationPencil::setPosition(const qvlViewPoint& point, bool redraw)
{
    if (!mImageDrag) {
        qvlLayerItem::setPosition(point, redraw);
        return;
    }
    // Must be computed before mPosition is overwritten. The shift is cut to whole units, so points
    // on whole coordinates remain on them: 10 to 13.7 moves by 3.
    const float dx = std::trunc(point.projX - mPosition.projX);
    const float dy = std::trunc(point.projY - mPosition.projY);
    mPosition = point;
    for (Stroke& stroke : mStrokes)
        for (Point& p : stroke) {
            p[0] += dx;
            p[1] += dy;
        }
    saveFrame(false);
    if (const std::shared_ptr<qvlLayerMaster> master = getLayerMaster()) master->setNeedsDisplay();
}

// Points (10, 20) and (30, 5) give top 5, left 10, bottom 20, right 30. Without points the result
// is an empty rectangle at 0. `documentOrientation` selects the projected coordinates instead of
// the displayed ones.
void qvlAnnotationPencil::saveFrame(bool documentOrientation)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    bool first = true;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const Stroke& stroke : mStrokes)
        for (const Point& p : stroke) {
            const qvlViewPoint at(p[0], p[1], true, false, master);
            const float x = documentOrientation ? at.projX : at.x, y = documentOrientation ? at.projY : at.y;
            // The first point sets all four limits; starting from the zeros would stretch every
            // frame to the origin.
            if (first) {
                minX = maxX = x;
                minY = maxY = y;
                first = false;
            }
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    mImageRect = {minY, minX, double(minY) + (maxY - minY), double(minX) + (maxX - minX)};
    qvlViewPoint topLeft(float(mImageRect.left), float(mImageRect.top), true, true, master);
    qvlViewPoint bottomRight(float(mImageRect.right), float(mImageRect.bottom), true, true, master);
    topLeft.toViewCoordinates();
    bottomRight.toViewCoordinates();
    mViewRect = {topLeft.y, topLeft.x, bottomRight.y, bottomRight.x};
    mSavedFrame = mImageRect;
}

// Tests the bounding box, not the strokes, so a point between the lines also hits. The right and
// bottom edges are excluded, and a drawing without points is never hit.
bool qvlAnnotationPencil::hitTest(const qvlViewPoint& point)
{
    saveFrame(false);
    const qvlRect& f = mImageRect;
    return f.left <= point.x && point.x < f.right && f.top <= point.y && point.y < f.bottom;
}

bool qvlAnnotationPencil::containsPoint(int x, int y, bool)
{
    return hitTest(qvlViewPoint(float(x), float(y), true, true, getLayerMaster()));
}

qvlShapeRecord qvlAnnotationPencil::shapeRecord()
{
    qvlShapeRecord record = qvlAnnotationBase::shapeRecord();
    record.attributes.emplace_back("lineThickness", std::to_string(truncToInt(mLineThickness)));
    for (const Stroke& stroke : mStrokes)
        for (std::size_t i = 0; i + 1 < stroke.size(); ++i)
            record.lines.push_back({floatToString(stroke[i][0], 2), floatToString(stroke[i][1], 2),
                                    floatToString(stroke[i + 1][0], 2), floatToString(stroke[i + 1][1], 2)});
    return record;
}

// Creates the first stroke on demand. The reference becomes invalid when mStrokes grows, so it
// should not be kept across the start of another stroke.
qvlAnnotationPencil::Stroke& qvlAnnotationPencil::lastStroke()
{
    if (mStrokes.empty()) mStrokes.emplace_back();
    return mStrokes.back();
}

// Does nothing while the pen is down or when no lift is waiting, which mLiftTime 0 stands for.
void qvlAnnotationPencil::checkCreationComplete()
{
    if (mPenDown) return;
    // Clock differences are taken as signed 32-bit values: the clock wraps.
    if (mLiftTime == 0 || std::int32_t(toolkitMilliseconds() - std::uint32_t(mLiftTime)) <= kCompletionDelayMs) return;
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (const std::shared_ptr<qvlAnnotationsLayer> layer = master ? master->getAnnotationsLayer() : nullptr) {
        const std::shared_ptr<qvlAnnotationNode> node = layer->mCurrentNode.lock();
        // The event goes out just for a pencil that is still the selected one; the pending pencil
        // is cleared either way.
        if (node && layer->getSelected().get() == this) layer->sendEvent(node, "creationComplete");
        if (const auto pending = std::dynamic_pointer_cast<qvlAnnotationPencil>(layer->mPending)) {
            pending->setIconVisible(false);
            pending->mLiftTime = 0;
        }
        layer->mPending.reset();
    }
    // Marks the lift as handled, so later calls don't report the same one again.
    mLiftTime = 0;
}

void qvlAnnotationPencil::draw()
{
    const ViewportMap map = viewportOf(*this);
    if (!mActive || !map.valid) return;
    drawAnnotationBase(*this);
    drawLinkLine();
    {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        setBlending(true);
        qvlRect clip = map.rect;
        clip.top += 1; // the strokes' y leaves out the pixel the shapes subtract
        setClip(*this, clip);
        drawStrokes();
        glDisable(GL_LINE_SMOOTH);
        setBlending(false);
    }
    // The icon and the delete button in their own colours.
    const uiColor colour = mLineColour;
    // White is set just for the icon and button drawing and must be put back afterwards, as the
    // strokes use mLineColour on the next draw.
    mLineColour = {1, 1, 1, 1};
    if (mIconHidden)
        qvlLayerItem::draw();
    else
        qvlLayerWidget::draw();
    mLineColour = colour;
    if (isFlipped()) showTooltip();
}

void qvlAnnotationPencil::drawStrokes()
{
    const ViewportMap map = viewportOf(*this);
    if (!map.valid) return;
    setOutlineColour(*this);
    setScaledLineWidth(mLineThickness);
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    glBegin(GL_LINES);
    for (const Stroke& stroke : mStrokes) {
        for (std::size_t i = 0; i + 1 < stroke.size(); ++i)
            for (const Point& p : {stroke[i], stroke[i + 1]}) {
                const qvlViewPoint at(p[0], p[1], true, false, master);
                double x = 0, y = 0;
                toViewportLocal(*this, map, at.x, at.y, x, y);
                glVertex3f(map.nx(x), map.penY(y), 0.0f);
            }
    }
    glEnd();
}

void qvlAnnotationPencil::drawLinkLine()
{
    // prepareLink has to run before the search below, which measures distances to the target in
    // mPulseValues.
    if (mStrokes.empty() || !prepareLink(*this)) return;
    saveFrame(false);
    const qvlRect& f = mImageRect;
    if (f.width() == 0) return;
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    // The middle of the frame's right edge is the starting value, kept if no point comes nearer
    // than the initial limit.
    qvlViewPoint start(float(f.right), float(f.top + (f.bottom - f.top) / 2), true, true, master);
    start.toViewCoordinates();
    // The nearest point to the target in whole view pixels; the first of
    // equally near points wins.
    int best = 1000000;
    for (const Stroke& stroke : mStrokes)
        for (const Point& p : stroke) {
            qvlViewPoint at(p[0], p[1], true, false, master);
            at.toViewCoordinates();
            const int distance =
                truncToInt(std::hypot(double(at.x) - mPulseValues[0], double(at.y) - mPulseValues[1]));
            if (distance < best) {
                best = distance;
                start = at;
            }
        }
    drawLinkFrom(*this, start.x, start.y);
}

void qvlAnnotationPencil::drawDepthMask()
{
    // Refreshes mViewRect, which the mask is drawn from on the next line.
    saveFrame(false);
    drawDepthMaskFor(*this, mViewRect, 30, MaskShape::ellipse);
}

} // namespace orvane
