#pragma once

// Pins mark one point of the image with a picture in the annotation colour
// (the state images "_up", "_down", "_over", "_disabled" of a stem, tinted by
// the colour times 1.15). The densitometer is a pin that, while hovered or
// dragged, shows the image view's read-out of the pixel under its point.
// The position is the marked point (display coordinates). Owned and threaded
// like every annotation.

#include <memory>
#include <string>

#include "ui/layers/AnnotationsLayer.h"

namespace orvane {

class qvlAnnotationBitmap : public qvlAnnotationBase {
public:
    qvlAnnotationBitmap(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlAnnotationNode>& owner,
                        std::string typeName = "bitmap");

    /// The stem's four state images at the frame (a frame without width
    /// takes the picture's scaled size); false when they do not load.
    bool initWithRect(const qvlRect& frame, const std::string& stateImageBase, const std::string& name, int value);
    void draw() override;
    /// The over picture, keeping the state to go back to; the label shows.
    void enterOverState() override;
    void restoreState() override;
    void dragTo(int x, int y) override;
    void placeLabel() override;
    void drawDepthMask() override;
    /// The anchor (document coordinates, cut to integers) as `x` and `y`.
    qvlShapeRecord shapeRecord() override;

    const std::string& pinName() const { return mPinName; }
    int value() const { return mValue; }

private:
    std::string mPinName;
    int mValue = 0;
};

class qvlAnnotationDensito : public qvlAnnotationBitmap {
public:
    qvlAnnotationDensito(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlAnnotationNode>& owner)
        : qvlAnnotationBitmap(master, owner, "densitometer")
    {
    }
    /// The read-out at the pin's pixel into the label (made on first use);
    /// nothing once the image view is gone.
    void updateLabel(bool) override;
    /// The read-out as plain lines; empty once the image view is gone.
    std::string getValueText() override;

private:
    std::string readOut(bool wrap);
};

} // namespace orvane
