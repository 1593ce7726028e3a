#pragma once

// The print-process curve editor ("splineEditor"): the curve of one channel
// of the current proof image's process as it is edited, its reference curve
// (the process's "All" curve), the flags that say what was stored and what
// was rendered, and the graph it draws with its point markers and dragging.
// Its buttons post actions that the information panel's router hands to the
// print-process editor (PrintProcessEditor.h), which fills and reads it.
//
// Ownership: made by the markup reader through the group factory with the
// viewer's layer master, owned by the viewer's UI layer until the editor is
// closed; it sees the viewer weakly. Its value popup is its own.
// Threads: its view's UI thread's (LayerMaster.h), which draws it and runs its
// deferred actions; no lock of its own.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Logger.h"
#include "markup/UIGroup.h"

namespace orvane {

class FlexoValueEditWindow;
class qvlUIImage;
class qvlUIObjectListView;
class qvlUIObjectRect;
class qvlViewer;

class qvlSplineEditorDialog : public qvlUIGroupDialog {
public:
    /// Stores one key's curve into the process; the result is not used.
    using ApplyCallback = std::function<bool(qvlViewer& viewer, const std::string& key,
                                             const std::vector<float>& percents, const std::vector<float>& values)>;
    using Clock = std::function<std::uint32_t()>;

    explicit qvlSplineEditorDialog(const std::shared_ptr<qvlLayerMaster>& master);
    ~qvlSplineEditorDialog() override;

    // -- storing and rendering
    /// The curve on screen into the process through the callback and, when
    /// forced, rendered into the current image.
    void applyChanges(bool forceApply2Image);
    /// A curve is stored but not rendered; SAVE becomes possible.
    void markModified();

    // -- the dialog's switches
    void setAutoApply(bool on);
    void setDocked(bool docked);
    void setMarkerImage(std::size_t index, const std::string& name);
    void setTitle(const std::string& text);
    void showRenameBox(bool show);
    void selectChannelItem(const std::string& key);
    /// "flexoReset" + key enabled or not, the key's list rows white or grey.
    void setChannelResetEnabled(const std::string& key, bool enabled);
    /// The channel's position in the image for the spot test; -1 for "All",
    /// "Spots" and without the list.
    int channelListIndex(const std::string& key) const;
    std::shared_ptr<qvlUIObjectListView> channelList() const;
    /// The viewer that opened the editor, empty once it has gone.
    std::shared_ptr<qvlViewer> viewer() const { return mViewer.lock(); }

    // -- drawing and the mouse (view pixels)
    /// The layout pass: kept in the viewport, graph, read-out, guide line,
    /// curve and markers.
    void afterDraw() override;
    void updateGraphLayout();
    void logGeometry(const qvlRect& r, std::size_t points);
    bool mouseLeftButton(bool pressed, const qvlViewPoint& point) override;
    bool mouseMoved(const qvlViewPoint& point) override;
    /// Always false: the group's own handling follows.
    virtual bool pointButton(bool pressed, const qvlViewPoint& point);
    virtual bool isPointGrabbed() const { return mGrabbedPoint != -1; }
    virtual bool dragPoint(const qvlViewPoint& point);
    /// Point i in view pixels.
    std::array<double, 2> pointToView(std::size_t index) const;
    /// The first shown marker that holds the point, -1 for none.
    int markerAt(const qvlViewPoint& point) const;
    /// Hides and forgets the value popup.
    void dropValueWindow();

    // -- fields (declaration order)
    std::string mTitle;
    std::vector<float> mValues;
    std::vector<float> mPercents;
    std::vector<float> mRefValues;
    std::vector<float> mRefPercents;
    int mGrabbedPoint = -1;
    int mHoverPoint = -1;
    std::uint32_t mLastPointPress = 0;
    /// A press hit a point before (mLastPointPress holds its time).
    bool mPointPressed = false;
    float mGrabOffsetX = 0, mGrabOffsetY = 0;
    float mGraphLeft = 0, mGraphBottom = 0, mGraphWidth = 0, mGraphHeight = 0;
    /// The last geometry written to the debug output.
    std::string mLoggedGeometry;
    int mMarkerSize = 16;
    /// One per point once drawn; those past the points are hidden.
    std::vector<std::shared_ptr<qvlUIImage>> mMarkers;
    ApplyCallback mCallback;
    std::weak_ptr<qvlViewer> mViewer;
    bool mCurveDragged = false;
    bool mAutoApply = false;
    bool mRealCurve = false;
    bool mBoxOpen = false;
    std::string mChannelName = "All";
    std::string mNameBeforeRename;
    myLogger mLogger;
    bool mImageUntouched = true;
    bool mPendingRender = false;
    bool mIsRGB = false;
    bool mDocked = false;
    int mEditedPoint = -1;
    std::unique_ptr<FlexoValueEditWindow> mValueWindow;

    /// The clock of the double click (the tick count); tests give their own.
    Clock mClock;
    /// Segments drawn by the last pass (tests and the screenshots read it).
    int mSegmentsDrawn = 0;

private:
    void drawLine(double x0, double y0, double x1, double y1, float width, float red, float green, float blue,
                  float alpha);
    std::shared_ptr<qvlUIObjectRect> markerBox();
    std::shared_ptr<qvlUIObjectRect> mMarkerBox;
};

/// The group factory of the type "splineEditor".
std::shared_ptr<qvlUIGroup> createSplineEditorGroup(const std::shared_ptr<qvlLayerMaster>& master);

/// A percent on the 0 to 255 scale of RGB images.
int curveByte(float percent);
/// The read-out texts of a point: its output value and its input percent.
std::string curveValueText(float value, bool rgb);
std::string curvePercentText(float percent, bool rgb);

} // namespace orvane
