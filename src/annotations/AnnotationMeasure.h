#pragma once

// The measure: a two-corner shape that measures the length of a line between
// its corners (horizontal, vertical or diagonal) or the area of the rectangle
// they span, in the unit the master's "measurementsUnit" names, converted
// with "imageDPI". A label box next to its end shows the numbers. Owned and
// threaded like the other shapes.

#include <memory>
#include <string>

#include "annotations/AnnotationShapes.h"

namespace orvane {

class qvlAnnotationMeasure : public qvlAnnotationShape {
public:
    enum Axis { kDiagonal = 0, kHorizontal = 1, kVertical = 2 };

    qvlAnnotationMeasure(const std::shared_ptr<qvlLayerMaster>& master,
                         const std::shared_ptr<qvlAnnotationNode>& owner)
        : qvlAnnotationShape(master, owner, "measure")
    {
    }

    /// Corner 2; a line snaps to horizontal, vertical or 45 degrees.
    void setEndPoint(int x, int y) override;
    void setPosition(const qvlViewPoint& point, bool redraw) override;
    /// The shape's attributes and `mode`: "area", or the line's direction.
    qvlShapeRecord shapeRecord() override;
    /// The end points are the handles: the grabbed end is always corner 2.
    void grabHandle(int x, int y) override;
    void dragHandle(int mouseX, int mouseY) override;
    /// The direction matters: the corners stay as they are.
    void normaliseCorners() override;
    /// The upper end of a diagonal line; the frame's top right otherwise.
    void getSize(float out[2]) const override;
    void beginInteraction() override;
    void activate() override;
    void deactivate() override;
    /// "Length=" and "Area=" lines, numbers right-aligned in 10 characters.
    std::string getValueText() override;
    /// The label's text (markup for the label box, or the plain lines); the
    /// box height grows by a line for each measured quantity.
    std::string buildLabel(bool markup, int& width, int& height) const;
    /// Builds the label (creating it on first use) and places it.
    void updateLabel(bool) override;
    void placeLabel() override;
    void draw() override;
    void drawDepthMask() override;

    int mAxis = kDiagonal;
    bool mLineMode = false;

private:
    void drawMeasureGraphic(double ax, double ay, double bx, double by);
    void drawMeasureCross();
};

} // namespace orvane
