/*
 * Shows a channel's curve as a graph with one marker per point and lets the mouse change it.
 * afterDraw() runs the layout pass, which turns mPercents and mValues into view positions, draws
 * the lines and places the markers. The mouse handlers depend on that pass: they hit-test the
 * markers it placed and use its graph rectangle to turn a position back into numbers. A drag
 * changes just the two vectors; releasing the button calls applyChanges(), which hands them to
 * mCallback and, if asked, renders the process again. mRefPercents and mRefValues hold the curve
 * to compare with, which decides marker images and whether the channel can be reset.
 */
#include "channels/curves/SplineEditorDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "channels/PrintProcessRendering.h"
#include "channels/curves/FlexoValueEditWindow.h"
#include "foundation/Logger.h"
#include "foundation/Path.h"
#include "foundation/TextConv.h"
#include "foundation/TimerService.h"
#include "ui/layers/LayerItem.h"
#include "ui/layers/LayerMaster.h"
#include "ui/lists/ListItem.h"
#include "ui/lists/ListView.h"
#include "ui/objects/Buttons.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/objects/UIScale.h"
#include "ui/renders/UIImage.h"
#include "ui/text/TextField.h"
#include "ui/widgets/InputField.h"
#include "ui/widgets/TitleBar.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

int s(int v) { return ui::uiScaleInt(v); }

// Looks up the object first, then the field inside it. The result is null when either is absent or
// of another type, so callers test it before use.
std::shared_ptr<qvlUITextField> fieldOf(const qvlUIGroup& group, const std::string& object, const std::string& field)
{
    const auto box = std::dynamic_pointer_cast<qvlUIObjectRect>(group.getObject(object));
    return box ? std::dynamic_pointer_cast<qvlUITextField>(box->findRenderById(field)) : nullptr;
}

const myLogger& debugLog()
{
    static const myLogger log(myLoggerSettings{"DEBUG", {}, true, {}, 0});
    return log;
}

} // namespace

int curveByte(float percent)
{
    // To the nearest step, halves up: 50 % is 128.
    return int(std::floor(double(percent) * 255.0 / 100.0 + 0.5));
}

// The value as shown in the editor: a byte step from 0 to 255 for RGB, so 100 gives "255",
// otherwise the number through floatToString().
std::string curveValueText(float value, bool rgb)
{
    if (rgb) return std::to_string(curveByte(value));
    return floatToString(value, 1);
}

std::string curvePercentText(float percent, bool rgb)
{
    if (rgb) return std::to_string(curveByte(percent));
    return floatToString(percent, -1) + "%";
}

qvlSplineEditorDialog::qvlSplineEditorDialog(const std::shared_ptr<qvlLayerMaster>& master)
    : qvlUIGroupDialog(master), mLogger(myLoggerSettings{"qvlSplineEditorDialog", {}, true, {}, 0}),
      mClock(&platform::tickMilliseconds)
{
}

qvlSplineEditorDialog::~qvlSplineEditorDialog()
{
    // The popup is closed before the markers and their box give up what they hold.
    dropValueWindow();
    for (const auto& marker : mMarkers)
        if (marker) marker->releaseTexture();
    if (mMarkerBox) mMarkerBox->release();
}

void qvlSplineEditorDialog::dropValueWindow() { FlexoValueEditWindow::close(std::move(mValueWindow)); }

// -- storing and rendering ------------------------------------------------------

void qvlSplineEditorDialog::applyChanges(bool forceApply2Image)
{
    // Stores the edited curve through mCallback and renders it only when forced. Without a
    // callback nothing changes, not even the drag flag.
    debugLog().print("applyChanges forceApply2Image=%d mCallback=%x, mChannelName=%s\n", int(forceApply2Image),
                     unsigned(mCallback ? 1 : 0), mChannelName.c_str());
    if (!mCallback) return;
    // The "All" curve is its own reference, so storing it makes the current points the new base
    // and no marker differs afterwards.
    if (mChannelName == "All") {
        mRefValues = mValues;
        mRefPercents = mPercents;
    }
    // Cleared here so that a later release without a new drag does not store the curve again.
    mCurveDragged = false;
    markModified();
    const std::shared_ptr<qvlViewer> owner = viewer();
    if (!owner) return;
    (void)mCallback(*owner, mChannelName, mPercents, mValues);
    // This has to follow markModified(), which sets mPendingRender; the flag is cleared only once
    // the process has been applied. Without the force it stays set, as a sign that the image is
    // behind the curve.
    if (forceApply2Image) {
        reapplyPrintProcess(*owner);
        mImageUntouched = false;
        mPendingRender = false;
    }
}

void qvlSplineEditorDialog::markModified()
{
    mPendingRender = true;
    if (const auto save = getObject("upload2Server")) save->setEnabled(true);
}

// -- switches ----------------------------------------------------------------------

void qvlSplineEditorDialog::setAutoApply(bool on)
{
    // The manual apply button is enabled just while automatic applying is off, since a released
    // drag then stores the curve without rendering it.
    mAutoApply = on;
    if (const auto button = std::dynamic_pointer_cast<qvlUIObjectButton>(getObject("autoApplyFlexoCurve")))
        button->setSelected(on);
    if (const auto apply = getObject("applyFlexoCurve")) apply->setEnabled(!on);
}

void qvlSplineEditorDialog::setDocked(bool docked)
{
    // The dialog and its title bar each have a draggable flag, so both are switched together. The
    // viewer then lays out its docked groups again.
    mDocked = docked;
    mDraggable = !docked;
    if (const auto bar = std::dynamic_pointer_cast<qvlUIObjectTitleBar>(getObject("titleBar")))
        if (bar->mTitleBar) bar->mTitleBar->mDraggable = !docked;
    if (const auto owner = viewer()) owner->updateDockedGroups();
}

void qvlSplineEditorDialog::setMarkerImage(std::size_t index, const std::string& name)
{
    if (index >= mMarkers.size() || !mMarkers[index]) return;
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    const std::string folder = master ? master->resourcesFolder() : std::string();
    const std::string path = myPath(folder + "/assets/toolbar/" + name + ".png").fullPath();
    // The layout pass calls this for each marker on every run, so an unchanged path must return
    // early or the texture would be marked dirty each time.
    if (mMarkers[index]->source() == path) return;
    mMarkers[index]->setSource(path);
    mMarkers[index]->setTextureDirty(true);
}

void qvlSplineEditorDialog::setTitle(const std::string& text)
{
    // The text is kept in any case, but the visible caption changes only while the viewer has a
    // current proof image.
    mTitle = text;
    const std::shared_ptr<qvlViewer> owner = viewer();
    if (!owner || !owner->currentProofImage) return;
    if (const auto bar = std::dynamic_pointer_cast<qvlUIObjectTitleBar>(getObject("titleBar")))
        if (bar->mTitleBar && bar->mTitleBar->caption()) bar->mTitleBar->caption()->setText(text);
}

void qvlSplineEditorDialog::showRenameBox(bool show)
{
    // mBoxOpen also makes the layout pass hide the markers and skip the graph while the name is
    // being edited.
    mBoxOpen = show;
    if (const auto box = getObject("renameEditBox")) box->setVisible(show);
}

std::shared_ptr<qvlUIObjectListView> qvlSplineEditorDialog::channelList() const
{
    return std::dynamic_pointer_cast<qvlUIObjectListView>(getObject("channelsSelection"));
}

void qvlSplineEditorDialog::selectChannelItem(const std::string& key)
{
    if (const auto list = channelList()) list->selectItemById(key, false);
}

void qvlSplineEditorDialog::setChannelResetEnabled(const std::string& key, bool enabled)
{
    // Sets the channel's reset button and, in the list, the text of its row: white when there is
    // something to reset, grey when not. Separator rows and rows without a text field are passed
    // over.
    if (const auto reset = getObject("flexoReset" + key)) reset->setEnabled(enabled);
    const auto list = channelList();
    if (!list) return;
    for (const auto& row : list->mRows) {
        if (!row || row->isSeparation() || row->getData() != key || !row->mTextField) continue;
        if (enabled)
            row->mTextField->setTextColor(1, 1, 1, 1);
        else
            row->mTextField->setTextColor(0.6f, 0.6f, 0.6f, 1);
    }
}

int qvlSplineEditorDialog::channelListIndex(const std::string& key) const
{
    // Position among the real channels, leaving out the group rows; -1 for the groups themselves
    // and for a key not in the list. With rows All, C, M, Y, K, Spots and then the spot channels,
    // C is row 1 and gives 0, and the first spot is row 6 and gives 4.
    if (key == "All" || key == "Spots") return -1;
    const auto list = channelList();
    if (!list) return -1;
    const int index = list->indexOfItem(key);
    if (index < 0) return -1;
    const bool process = key == "C" || key == "M" || key == "Y" || key == "K";
    return index - (process ? 1 : 2);
}

// -- the layout pass -------------------------------------------------------------------

std::array<double, 2> qvlSplineEditorDialog::pointToView(std::size_t i) const
{
    // View y grows downwards, so a value is subtracted from the bottom: with bottom 400 and height
    // 200, a value of 50 lies at 300. x follows the stored percent for a real curve; otherwise the
    // points are spread evenly, so the second of five lies a quarter of the way across. An index
    // past the values lands on the base line.
    const std::size_t n = mValues.size();
    const double L = mGraphLeft, W = mGraphWidth, B = mGraphBottom, H = mGraphHeight;
    double x = L;
    if (mRealCurve && i < mPercents.size())
        x = L + double(mPercents[i]) * W / 100.0;
    else if (n > 1)
        x = L + double(i) * W / double(n - 1);
    const double y = i < n ? B - double(mValues[i]) * H / 100.0 : B;
    return {x, y};
}

std::shared_ptr<qvlUIObjectRect> qvlSplineEditorDialog::markerBox()
{
    // Made on first use; later calls return the same box, which is the parent given to each marker
    // image.
    if (!mMarkerBox) mMarkerBox = makeUIObjectRect(getLayerMaster());
    return mMarkerBox;
}

void qvlSplineEditorDialog::drawLine(double x0, double y0, double x1, double y1, float width, float red, float green,
                                     float blue, float alpha)
{
    const std::shared_ptr<qvlLayerMaster> master = getLayerMaster();
    if (!master) return;
    // One line: the item's own line in the colour, its shadow line clear.
    qvlLayerItem line(master);
    line.mLineColour = {red, green, blue, alpha};
    const uiColor clear{0, 0, 0, 0};
    line.drawSelectionFrame(float(x0), float(y0), float(x1), float(y1), width, clear, clear);
}

void qvlSplineEditorDialog::afterDraw() { updateGraphLayout(); }

void qvlSplineEditorDialog::logGeometry(const qvlRect& r, std::size_t points)
{
    // Once per change: where the editor and its graph lie in the window.
    char text[200];
    std::snprintf(text, sizeof text, "curve editor at %d,%d,%d,%d graph %d,%d,%d,%d points %zu\n", truncToInt(r.left),
                  truncToInt(r.top), truncToInt(r.width()), truncToInt(r.height()), truncToInt(mGraphLeft),
                  truncToInt(mGraphBottom), truncToInt(mGraphWidth), truncToInt(mGraphHeight), points);
    if (mLoggedGeometry == text) return;
    mLoggedGeometry = text;
    const myLogger log(myLoggerSettings{"DEBUG", {}, true, {}, 0});
    log.print("%s", text);
}

void qvlSplineEditorDialog::updateGraphLayout()
{
    // One pass over the whole editor: position in the view, graph rectangle, info fields, lines,
    // markers and the reset state. The segment count starts at zero even when the dialog is hidden
    // and nothing is drawn.
    mSegmentsDrawn = 0;
    if (!isVisible()) return;
    if (!mDocked) setDocked(true);

    // Kept inside the view: at most one move a pass.
    qvlRect r = getRect();
    if (const qvlViewportRect* viewport = getViewportRect()) {
        const qvlRect& v = viewport->rect;
        if (v.width() > 0 && v.height() > 0) {
            // The sides are tried in the order left, right, top, bottom, and the first that sticks
            // out wins. A dialog beyond both the left and the top edge therefore needs two passes.
            const int x = truncToInt(r.left), y = truncToInt(r.top);
            if (v.left > r.left)
                moveTo(truncToInt(v.left + 1), y, false);
            else if (r.right > v.right)
                moveTo(truncToInt(v.right - r.width() - 2), y, false);
            else if (v.top > r.top)
                moveTo(x, truncToInt(v.top + 2), false);
            else if (r.bottom > v.bottom)
                moveTo(x, truncToInt(v.bottom - r.height() - 2), false);
            r = getRect();
        }
    }

    // The shorter vector sets the number of points, so both can be indexed below n.
    const std::size_t n = std::min(mValues.size(), mPercents.size());
    // Hidden markers are also ignored by markerAt(), so no point can be grabbed while the rename
    // box is open.
    if (mBoxOpen) {
        for (const auto& marker : mMarkers) marker->setVisible(false);
        return;
    }
    // The graph is what remains inside scaled margins; at scale 1 a dialog 645 wide leaves 645 -
    // 225 - 20 = 400. mGraphBottom is a view coordinate, and the height is measured upwards from
    // it.
    mGraphLeft = float(r.left + s(225));
    mGraphWidth = float(r.width() - s(225) - s(20));
    mGraphBottom = float(r.bottom - s(41));
    mGraphHeight = float(r.height() - s(41) - s(45));
    logGeometry(r, n);

    // The hover or grab index only while it names a point.
    int k = mHoverPoint != -1 ? mHoverPoint : mGrabbedPoint;
    if (k >= int(n)) k = -1;
    const bool show = k != -1;
    if (const auto info = fieldOf(*this, "leftInfo", "leftInfoText")) {
        info->setVisible(show);
        if (show) info->setText(curveValueText(mValues[std::size_t(k)], mIsRGB));
    }
    if (const auto percent = fieldOf(*this, "leftPercent", "leftPercentText")) {
        percent->setVisible(show);
        if (show) percent->setText(curvePercentText(mPercents[std::size_t(k)], mIsRGB));
    }

    // A thin line leads from the shown point towards the lower right corner of the graph.
    if (show) {
        const auto p = pointToView(std::size_t(k));
        drawLine(p[0], p[1], mGraphLeft + mGraphWidth - s(15), mGraphBottom - s(10), 1.0f, 0, 0, 0, 0.5f);
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const auto a = pointToView(i), b = pointToView(i + 1);
        drawLine(a[0], a[1], b[0], b[1], 2.0f, 0.3f, 0.3f, 0.3f, 0.5f);
        ++mSegmentsDrawn;
    }

    mMarkerSize = s(16);
    const int half = mMarkerSize / 2;
    bool differs = false;
    const std::shared_ptr<qvlUIObjectRect> box = markerBox();
    if (!box) return;
    // Markers are created when a curve first needs them and reused from then on. If one can't be
    // made the loop stops, which is why the drawing loop below also checks the size of mMarkers.
    for (std::size_t i = 0; i < n; ++i) {
        if (i >= mMarkers.size()) {
            const std::shared_ptr<qvlUIImage> marker = makeUIImage(getLayerMaster(), box);
            if (!marker) break;
            mMarkers.push_back(marker);
            setMarkerImage(i, "signoffsComplete");
        }
        const std::shared_ptr<qvlUIImage>& marker = mMarkers[i];
        const auto p = pointToView(i);
        // Centred on the point, in whole pixels of the view.
        const double left = r.left + double(truncToInt(p[0] - r.left) - half);
        const double top = r.top + double(truncToInt(p[1] - r.top) - half);
        qvlUIGeometry& g = *marker->getGeometry();
        g.fixedRect = {top, left, top + mMarkerSize, left + mMarkerSize};
        g.absoluteRect = g.fixedRect;
        const bool valueDiffers = i < mRefValues.size() && mValues[i] != mRefValues[i];
        const bool percentDiffers = i < mRefPercents.size() && mPercents[i] != mRefPercents[i];
        std::string image = "signoffsComplete";
        // The hovered or grabbed point keeps its highlight even when it differs from the
        // reference, but the difference still counts for the reset button.
        if (int(i) == k) {
            image = "signoffsPending";
            differs = differs || valueDiffers || percentDiffers;
        } else if (mChannelName != "All" && ((!mRefValues.empty() && valueDiffers) ||
                                             (!mRefPercents.empty() && percentDiffers))) {
            image = "colorMarkBlue";
            differs = true;
        }
        setMarkerImage(i, image);
        marker->setVisible(true);
    }
    // Markers past the points stay hidden until the curve has them again.
    for (std::size_t i = n; i < mMarkers.size(); ++i) mMarkers[i]->setVisible(false);
    // Drawn after the curve's lines, so the markers lie on top of them.
    for (std::size_t i = 0; i < n && i < mMarkers.size(); ++i) mMarkers[i]->drawImage();
    // One differing point is enough to enable the reset; a curve without points disables it.
    setChannelResetEnabled(mChannelName, differs);
}

// -- the mouse --------------------------------------------------------------------------

int qvlSplineEditorDialog::markerAt(const qvlViewPoint& point) const
{
    // Index of the first visible marker under the mouse, or -1; where markers overlap, the lower
    // index wins.
    const std::size_t n = std::min({mValues.size(), mPercents.size(), mMarkers.size()});
    for (std::size_t i = 0; i < n; ++i)
        if (mMarkers[i] && mMarkers[i]->isVisible() && mMarkers[i]->containsPoint(point)) return int(i);
    return -1;
}

bool qvlSplineEditorDialog::pointButton(bool pressed, const qvlViewPoint& point)
{
    // Releasing ends the grab and stores the curve only if a point really moved. Whether it is
    // also rendered depends on mAutoApply.
    if (!pressed) {
        mGrabbedPoint = -1;
        if (mCurveDragged) applyChanges(mAutoApply);
        return false;
    }
    const int i = markerAt(point);
    if (i == -1) return false;
    mGrabbedPoint = i;
    const qvlRect m = mMarkers[std::size_t(i)]->getGeometry()->absoluteRect;
    // The distance from the mouse to the marker's centre, added back in dragPoint() so the point
    // does not jump when grabbed. Pressed at x 103 on a marker centred at 100, the offset is -3,
    // and moving to 113 puts the point at 110.
    mGrabOffsetX = float((m.left + m.right) / 2 - point.x);
    mGrabOffsetY = float((m.top + m.bottom) / 2 - point.y);
    const std::uint32_t now = mClock ? mClock() : 0;
    // Unsigned: a clock that wrapped round still gives the time between. The
    // first press has none before it (the tick count may start near 0).
    if (mPointPressed && std::uint32_t(now - mLastPointPress) < 300u) {
        if (const auto master = getLayerMaster())
            master->addDelayedAction("editFlexoProcessPercentageStart(" + std::to_string(i) + ")");
        // The grab is dropped so that further mouse moves don't drag the point whose value is
        // about to be typed.
        mGrabbedPoint = -1;
    }
    mLastPointPress = now;
    mPointPressed = true;
    return false;
}

bool qvlSplineEditorDialog::dragPoint(const qvlViewPoint& point)
{
    const std::size_t n = std::min(mValues.size(), mPercents.size());
    // The curve may have become shorter since the press, so a grab that no longer names a point is
    // given up.
    if (mGrabbedPoint < 0 || std::size_t(mGrabbedPoint) >= n) {
        mGrabbedPoint = -1;
        return false;
    }
    const std::size_t i = std::size_t(mGrabbedPoint);
    const double L = mGraphLeft, W = mGraphWidth, B = mGraphBottom, H = mGraphHeight;
    // Both sizes are divisors below.
    if (W <= 0 || H <= 0) return false;
    const double y = std::clamp(double(point.y) + mGrabOffsetY, B - H, B);
    if (mRealCurve) {
        const double x = std::clamp(double(point.x) + mGrabOffsetX, L, L + W);
        // Percents move in whole steps and are held off the neighbours: between points at 40 and
        // 60, a drag to 38 gives 41 and one to 63 gives 59.
        float p = float(truncToInt((x - L) * 100.0 / W));
        if (i > 0 && mPercents[i - 1] >= p) p = float(truncToInt(double(mPercents[i - 1])) + 1);
        if (i + 1 < n && p >= mPercents[i + 1]) p = float(truncToInt(double(mPercents[i + 1])) - 1);
        mPercents[i] = p;
    }
    const qvlRect r = getRect();
    const int half = mMarkerSize / 2;
    // The value is taken from the marker's whole-pixel position rather than from the raw mouse
    // position. Adding 0.49 before truncating rounds to the nearest whole value with halves down:
    // with a graph 200 high, 100 pixels above the bottom is 50, and 99 pixels is 49.5, which
    // becomes 49.
    const int markerTop = truncToInt(y - r.top - half);
    mValues[i] = float(truncToInt((B - r.top - (half + markerTop)) * 100.0 / H + 0.49));
    mCurveDragged = true;
    return true;
}

bool qvlSplineEditorDialog::mouseMoved(const qvlViewPoint& point)
{
    const qvlRect r = getRect();
    const bool inside = point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
    // Moves outside the dialog are ignored unless a drag is under way, so a drag can go on past
    // the edge.
    if (!isDragging() && !inside) return false;
    mHoverPoint = markerAt(point);
    // A move that drags a point ends here; the base class does not see it.
    if (isPointGrabbed() && dragPoint(point)) {
        setNeedsDisplay();
        return true;
    }
    return qvlUIGroupDialog::mouseMoved(point);
}

bool qvlSplineEditorDialog::mouseLeftButton(bool pressed, const qvlViewPoint& point)
{
    // A press or release inside the rectangle is reported as handled whatever the point and the
    // base class made of it. The right and bottom edges count as outside.
    const qvlRect r = getRect();
    if (!(point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)) return false;
    (void)pointButton(pressed, point);
    (void)qvlUIGroupDialog::mouseLeftButton(pressed, point);
    setNeedsDisplay();
    return true;
}

std::shared_ptr<qvlUIGroup> createSplineEditorGroup(const std::shared_ptr<qvlLayerMaster>& master)
{
    return std::make_shared<qvlSplineEditorDialog>(master);
}

} // namespace orvane
