#pragma once

// The free-hand pen: strokes of points in document coordinates, drawn in the
// annotation colour, with the pen icon following the pointer while it draws.
// The layer starts strokes and appends points; once the pen has been lifted
// for more than 30 ms the next pointer move completes the drawing. Owned and
// threaded like every annotation.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "annotations/AnnotationShapes.h"

namespace orvane {

class qvlAnnotationPencil : public qvlHighlightedAnnotation {
public:
    using Point = std::array<float, 2>;
    using Stroke = std::vector<Point>;

    qvlAnnotationPencil(const std::shared_ptr<qvlLayerMaster>& master, const std::shared_ptr<qvlAnnotationNode>& owner)
        : qvlHighlightedAnnotation(master, owner, "pen")
    {
    }
    /// Releases the widget before the strokes go.
    ~qvlAnnotationPencil() override;

    /// Loads the icon (one picture, not a state set); false when it does not load.
    bool initWithRect(const qvlRect& frame, const std::string& image);
    /// During an image drag every point moves by the whole document pixels
    /// the position moves; otherwise only the icon moves.
    void setPosition(const qvlViewPoint& point, bool redraw) override;
    /// The frame of all points; zero without points.
    void saveFrame(bool documentOrientation = false) override;
    /// Inside the frame of the points, no tolerance.
    bool hitTest(const qvlViewPoint& point) override;
    bool containsPoint(int x, int y, bool inView) override;
    /// `lineThickness` and one `line` per segment of each stroke in order,
    /// its values cut to two decimals.
    qvlShapeRecord shapeRecord() override;
    /// A redraw request, so highlighting shows at once.
    void updateAppearance() override { setNeedsDisplay(); }
    void draw() override;
    void drawLinkLine() override;
    void drawDepthMask() override;

    void setIconVisible(bool visible) { mIconHidden = !visible; }
    /// The icon slot of the family.
    void updateLabel(bool visible) override { setIconVisible(visible); }
    /// Sends "creationComplete" for the current node once the pen has been
    /// up for more than 30 ms while it is the layer's selection; the layer
    /// then forgets it as its pending pen.
    void checkCreationComplete();
    /// The completion slot of the family.
    void placeLabel() override { checkCreationComplete(); }

    void beginStroke() { mStrokes.emplace_back(); }
    /// The last stroke, a new empty one when there is none.
    Stroke& lastStroke();

    std::vector<Stroke> mStrokes;
    bool mPenDown = false;
    float mLineThickness = 2.5f;
    bool mIconHidden = true;
    /// The toolkit clock when the pen was last lifted; 0 for none.
    std::int32_t mLiftTime = 0;
    int mRightMoves = 0, mLeftMoves = 0;

private:
    void drawStrokes();
};

} // namespace orvane
