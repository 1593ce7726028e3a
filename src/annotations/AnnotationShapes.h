#pragma once

// The two-corner shapes: the rectangle, the oval and (AnnotationMeasure.h)
// the measure. Corners are document coordinates (image pixels as stored);
// frames, handles and hit tests are display coordinates (the image as the
// view shows it, turned); handles and the hollow middle are measured in view
// pixels. Made and owned like every annotation (make_shared, held by their
// node); the viewer thread's.

#include <array>
#include <memory>
#include <string>

#include "ui/layers/AnnotationsLayer.h"

namespace orvane {

/// The outlined annotations' highlight (the shapes and the pen): white while
/// hovered or pressed, instead of the widget's state pictures.
class qvlHighlightedAnnotation : public qvlAnnotationBase {
public:
    using qvlAnnotationBase::qvlAnnotationBase;
    void enterOverState() override;
    void restoreState() override;
    void press() override;
    void unpress() override;
    bool isMouseOver() override { return mHighlighted; }
};

class qvlAnnotationShape : public qvlHighlightedAnnotation {
public:
    qvlAnnotationShape(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlAnnotationNode>& owner,
                       std::string typeName);

    /// Corner 1 (left, top), corner 2 (right, bottom), as given (not ordered);
    /// the position is corner 1. Always true.
    virtual bool initWithRect(double top, double left, double bottom, double right);
    /// Both corners at the point (document coordinates); creating.
    void startAt(int x, int y) override;
    /// Corner 2 at the point; ends an image drag.
    void setEndPoint(int x, int y) override;
    void trackPointer(int x, int y) override;
    bool isCreating() const override { return mCreating; }
    /// Orders the corners (smaller x and y first) and ends the handle drag.
    void normaliseCorners() override;
    /// Both corners move by the whole document pixels the position moves.
    void setPosition(const qvlViewPoint& point, bool redraw) override;
    /// The image frame (display coordinates, or document ones when asked),
    /// the handle size (5 % of the smaller side) and the view frame.
    void saveFrame(bool documentOrientation = false) override;
    /// One of the eight handles within 20 view pixels (8 for a shape under
    /// 100 pixels), corners first.
    void grabHandle(int x, int y) override;
    /// Moves the grabbed handle by the pointer's movement since the drag
    /// began; passing the opposite side turns the shape over.
    void dragHandle(int mouseX, int mouseY) override;
    /// The frame grown by the handle size, the middle of a large shape left out.
    bool hitTest(const qvlViewPoint& point) override;
    bool containsPoint(int x, int y, bool inView) override;
    /// Adds the rectangle (document coordinates, ordered, cut to integers)
    /// and the line thickness; the frame stays as drawing left it.
    qvlShapeRecord shapeRecord() override;
    void refresh() override { draw(); }
    void drawHandles() override;
    void drawLinkLine() override;

    // Corners (document coordinates) and their order for the viewer thread.
    float mX1 = 0, mY1 = 0, mX2 = 0, mY2 = 0;
    bool mShowPointerCross = false;
    std::array<float, 2> mPointer{0, 0};
    bool mCreating = false;
    float mLineThickness = 2.5f;
    float mHandleSize = 0;
    /// The grabbed handle's direction in degrees (0 top, 90 left, -90 right, 180 bottom).
    float mHandleAngle = 0;

protected:
    /// The corners in display coordinates.
    std::array<float, 4> displayCorners() const;
    /// The pointer cross at `pointer`, at the depth given.
    void drawPointerCross(float depth);
    /// The common frame of the rectangle and the oval's drawing around the outline.
    void drawOutlined(bool oval);
    /// The link line from the frame's right edge, `inset` pixels inside it.
    void drawLinkFromRight(float inset);
};

class qvlAnnotationRectangle : public qvlAnnotationShape {
public:
    qvlAnnotationRectangle(const std::shared_ptr<qvlLayerMaster>& master,
                           const std::shared_ptr<qvlAnnotationNode>& owner)
        : qvlAnnotationShape(master, owner, "rect")
    {
    }
    void draw() override { drawOutlined(false); }
    void drawDepthMask() override;
};

class qvlAnnotationOval : public qvlAnnotationShape {
public:
    qvlAnnotationOval(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlAnnotationNode>& owner)
        : qvlAnnotationShape(master, owner, "oval")
    {
    }
    void draw() override { drawOutlined(true); }
    void drawDepthMask() override;
    /// From the frame's right edge (the rectangle's starts a pixel inside).
    void drawLinkLine() override;
};

} // namespace orvane
