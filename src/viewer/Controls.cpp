// The zoom, page, rotation, compare, viewing-booth and measure controls of the
// toolbar: between toolbar state (selected flags, slider value, field texts)
// and the images layout and its views.

#include <cmath>
#include <cstdio>

#include "foundation/Base64.h"
#include "foundation/TextConv.h"
#include "foundation/Timers.h"
#include "markup/UIGroup.h"
#include "session/RolePermissions.h"
#include "session/ViewerParameters.h"
#include "shell/PageChannel.h"
#include "shell/ViewerInstance.h"
#include "ui/layers/LayerMaster.h"
#include "ui/objects/UIObjectRect.h"
#include "ui/text/TextField.h"
#include "viewer/Viewer.h"

namespace orvane {

namespace {

// The least magnification the slider sets, 10 %, and also the floor for a role's maximum, so the
// lower bound cannot pass the upper one.
constexpr float kSmallestMagnification = 0.1f;
// Interval between two calls of compareFlashTick(); showing both images once takes two of them,
// 2400 ms.
constexpr unsigned kFlashPeriodMs = 1200;

// The largest magnification a maximum in percent allows; a maximum below the
// slider's smallest magnification counts as that.
float largestMagnification(int maximumPercent)
{
    // 550 gives 5.5; 5 gives 0.1, not 0.05.
    return std::max(float(maximumPercent) / 100.0f, kSmallestMagnification);
}

std::string streamFormat(float value) { return floatToString(value, -1); }
int atoiText(const std::string& text) { return leadingInt(text); }

} // namespace

// The lower half of the slider covers 0 to 100 % and the upper half 100 % to the maximum, each
// linearly. With a maximum of 550: 0.5 gives 0.25, 1 gives 0.5, 3.25 gives 0.75 and 5.5 gives 1.
float sliderValueOfMagnification(float m, int maximumPercent)
{
    if (!std::isfinite(m) || m < 0) m = 0;
    const float top = largestMagnification(maximumPercent);
    // This test also guards the division below: an m of 1 or more that gets past it means `top` is
    // above 1, so the divisor is not zero.
    if (m >= top) return 1.0f;
    if (m < 1) return m * 0.5f;
    return (m - 1) / ((top - 1) * 2) + 0.5f;
}

// Inverse of sliderValueOfMagnification() from the smallest magnification up: 0.75 with a maximum
// of 550 gives 4.5 * 2 * 0.25 + 1 = 3.25. Positions below 0.05 give 0.1, so they do not survive a
// round trip.
float magnificationOfSliderValue(float v, int maximumPercent)
{
    // Infinity is caught here too, so it ends at the smallest magnification and not at the
    // maximum.
    if (!std::isfinite(v) || v < 0) v = 0;
    if (v > 1) v = 1;
    const float top = largestMagnification(maximumPercent);
    float m = 0;
    if (v < 0.5f)
        m = 2 * v;
    else if (top > 1)
        m = (top - 1) * 2 * (v - 0.5f) + 1;
    else
        m = top; // no room above life size: the whole upper half is the maximum
    // largestMagnification() is never below the smallest magnification, so these two clamps cannot
    // contradict each other.
    m = std::max(m, kSmallestMagnification);
    return std::min(m, top);
}

// In percent. The role's own limit counts only when its flag is set; without a role or without the
// flag the maximum is 550.
int qvlViewer::maximumMagnification()
{
    const RolePermissions* role = getRolePermissions();
    if (role && role->CanLimitMagnification) return role->maxImageZoom;
    return 550;
}

// The view's scale relative to its life-size scale, so 1 is life size. 0 stands for no usable
// value (view not ready, no view, no valid scale), and setZoomSlider() then shows 0 in both slider
// and field.
float qvlViewer::getMagnification()
{
    if (!layout().isViewReady()) return 0;
    const std::shared_ptr<ViewerImageView> view = layout().currentView();
    if (!view) return 0;
    const float life = view->lifeSizeScale();
    // Written as a negation so that NaN is refused along with zero and negative scales.
    if (!(life > 0)) return 0;
    const float m = view->scale() / life;
    return std::isfinite(m) ? m : 0;
}

// `s` is a code or factor for setRelativeScale(): scaleToFit() passes -1 and scaleToLifeSize()
// passes 0. In fx mode it is ignored and the object goes back to scale 1, so both commands do the
// same there.
void qvlViewer::setScale(float s)
{
    if (!layout().isViewReady()) return;
    const std::shared_ptr<ViewerImageView> view = layout().currentView();
    if (!view) return;
    if (fxMode) {
        view->setObjectScale(1.0f);
        return;
    }
    view->setRelativeScale(s);
    layout().updateImageLayoutRect();
}

void qvlViewer::setMagnification(float m)
{
    if (!layout().isViewReady()) return;
    const std::shared_ptr<ViewerImageView> view = layout().currentView();
    if (!view) return;
    if (fxMode) {
        view->setObjectScale(m);
        return;
    }
    // Undoes the division in getMagnification(), so an m of 1 sets the life-size scale. The layout
    // rectangle is updated after the zoom, as it is in setScale() and setImageRotation().
    view->setZoom(m * view->lifeSizeScale());
    layout().updateImageLayoutRect();
}

// The field is the slider's first child; if a link on the way to it is missing, nothing is
// written. The percentage is cut, not rounded: 0.756 shows as 75.
void qvlViewer::writePercentField(float m)
{
    if (!layout().layerMaster()) return;
    const std::shared_ptr<qvlUIGroup> toolbar = findUIGroup("toolbar");
    if (!toolbar) return;
    const auto slider = std::dynamic_pointer_cast<qvlUIObjectRect>(toolbar->getObject("zoomSlider"));
    if (!slider) return;
    if (const std::shared_ptr<qvlUITextField> field = slider->getObjectAt(0))
        field->setText(std::to_string(truncToInt(double(m) * 100.0)));
}

// Reads the magnification back from the view, so call it after the scale has changed, not before.
void qvlViewer::setZoomSlider()
{
    const float m = getMagnification();
    const float v = sliderValueOfMagnification(m, maximumMagnification());
    setObjectAttribute("zoomSlider", "value", streamFormat(v));
    writePercentField(m);
}

// Sets the view and the percent field but leaves the slider's own value alone. The field shows the
// clamped magnification, so a slider at 0 gives 10.
void qvlViewer::zoomSliderMoved()
{
    const float v = float(leadingNumber(getObjectAttribute("zoomSlider", "value"), false));
    const float m = magnificationOfSliderValue(v, maximumMagnification());
    setMagnification(m);
    writePercentField(m);
}

void qvlViewer::magnificationFieldEdited(const std::string& /*fieldId*/, const std::string& base64Text)
{
    int n = atoiText(base64Decode(base64Text));
    const int maximum = maximumMagnification();
    if (n > maximum) n = maximum;
    // The extra 0.49 makes up for the cut in writePercentField(). 29 / 100 as a float lies just
    // below 0.29 and would show as 28, whereas 0.2949 shows as 29.
    float m = (float(n) + 0.49f) / 100.0f;
    // A limit of 100 % or less leaves no room for the 0.49: it is the limit.
    const float top = largestMagnification(maximum);
    // With a maximum of 80, a typed 80 becomes 0.8049 and is brought back to 0.8.
    if (top <= 1 && m > top) m = top;
    setMagnification(m);
    setZoomSlider();
}

// The two buttons trade places, so the one on view offers the other scaling. setZoomSlider() comes
// last because it reads the scale that setScale() has just set.
void qvlViewer::scaleToFit()
{
    setObjectAttribute("fit", "visible", "false");
    setObjectAttribute("lifeSize", "visible", "true");
    setScale(-1);
    setZoomSlider();
}

void qvlViewer::scaleToLifeSize()
{
    setObjectAttribute("fit", "visible", "true");
    setObjectAttribute("lifeSize", "visible", "false");
    // 0 asks for life size, where scaleToFit() passes -1.
    setScale(0);
    setZoomSlider();
}

int qvlViewer::getImageRotation()
{
    const std::shared_ptr<ViewerImageView> view = layout().currentView();
    if (!view) return 0;
    // Whole degrees, the fraction dropped. The remainder keeps its sign: 450 gives 90, and -90
    // stays -90.
    return truncToInt(double(view->rotation())) % 360;
}

void qvlViewer::setImageRotation(int degrees)
{
    const std::shared_ptr<ViewerImageView> view = layout().currentView();
    if (!view) return;
    view->setRotation(float(degrees));
    layout().updateImageLayoutRect();
}

void qvlViewer::goToPage(const std::string& base64Page)
{
    if (!currentProofImage) return;
    int p = atoiText(base64Decode(base64Page));
    // The upper bound is applied first, so a proof image with totalPages 0 still ends at page 1.
    if (p > currentProofImage->totalPages) p = currentProofImage->totalPages;
    if (p < 1) p = 1;
    // Done even when the page stays the same, so a typed 99 in a proof of 12 pages is passed back
    // to the box as 12.
    updateGotoBox(p);
    if (p != currentProofImage->pageNumber && findUIGroup("thumbnails"))
        panels().updateThumbs(currentProofImage->folderID, p);
}

void qvlViewer::applyGamutWarning()
{
    // Hands the current flag to each view in the layout; positions without a view are skipped.
    for (int i = 0; i < layout().imageCount(); ++i)
        if (const std::shared_ptr<ViewerImageView> view = layout().viewAt(i)) view->setGamutCheckEnabled(gamutWarning);
}

void qvlViewer::applyTicWarning()
{
    const ViewerParameters* proof = proofParameters();
    // inkCoverage is in percent and the views take a fraction: 300 is passed as 3.0. Without a
    // proof the limit is 0.
    const int limit = proof ? proof->inkCoverage : 0;
    for (int i = 0; i < layout().imageCount(); ++i)
        if (const std::shared_ptr<ViewerImageView> view = layout().viewAt(i)) {
            debugPrint(stderr, "\n\nTIC enable=%s=%d\n\n\n", ticWarning ? "yes" : "no", limit);
            view->setTotalInkCoverageCheckEnabled(ticWarning, float(limit) / 100.0f);
        }
}

// ---- compare ----------------------------------------------------------------

void qvlViewer::updateCompareButtons()
{
    // The button shows only outside fx mode, with exactly two images whose proof images are both
    // found and equal in size. A missing id or unequal sizes leave compare mode; ids that match no
    // proof image only clear the compare effects.
    bool visible = true;
    bool mismatch = false;
    if (layout().imageCount() != 2 || fxMode) {
        visible = false;
        panels().leaveCompareMode();
    } else {
        const std::optional<int> first = layout().proofImageIdAt(0);
        const std::optional<int> second = layout().proofImageIdAt(1);
        if (!first || !second) {
            mismatch = true;
        } else {
            const ViewerParameters* proof = proofParameters();
            const ProofImage* a = findProofImageById(proof, *first);
            const ProofImage* b = findProofImageById(proof, *second);
            if (!a || !b)
                visible = false;
            else if (a->width != b->width || a->height != b->height)
                mismatch = true;
        }
        if (mismatch) {
            visible = false;
            panels().leaveCompareMode();
        } else if (!visible) {
            clearCompareModes();
        }
    }
    setObjectAttribute("compareBut", "visible", visible ? "true" : "false");
}

void qvlViewer::compareFlashClicked()
{
    // The attribute is taken as the state after the click. Only the exact text "false" means
    // switched off; anything else starts the flashing. The two handlers below work the same way.
    if (getObjectAttribute("compareFlash", "selected") == "false")
        clearCompareModes();
    else
        startCompareFlash();
}

void qvlViewer::compareDiffClicked()
{
    if (getObjectAttribute("compareDifferent", "selected") == "false")
        clearCompareModes();
    else
        showCompareDifferences();
}

void qvlViewer::compareSimilarClicked()
{
    if (getObjectAttribute("compareSimilar", "selected") == "false")
        clearCompareModes();
    else
        showCompareSimilarities();
}

void qvlViewer::stopCompareFlash()
{
    if (!compareFlashTimer) return;
    compareFlashTimer->stop();
    // Besides freeing the timer, the null pointer tells compareFlashTick() to do nothing if a tick
    // still arrives.
    compareFlashTimer.reset();
}

namespace {
// The flash timer's target: the viewer, seen weakly, so that a viewer closed
// while flashing goes (its destructor stops the timer).
struct FlashTarget {
    std::weak_ptr<qvlViewer> viewer;
};
} // namespace

void qvlViewer::startCompareFlash()
{
    // A second start replaces the running timer instead of adding another.
    stopCompareFlash();
    // An unowned viewer (being torn down) starts no timer.
    const std::shared_ptr<qvlViewer> self = weakViewer().lock();
    if (!self) return;
    // Image 1 is the one drawn on and image 0 becomes its second source, as in the other two
    // compare modes.
    layout().setSecondSource(1, 0);
    layout().setImageShowMode(1, "flash");
    // The three compare buttons exclude each other, and each start method deselects the other two
    // itself.
    setObjectAttribute("compareDifferent", "selected", "false");
    setObjectAttribute("compareSimilar", "selected", "false");
    auto target = std::make_shared<FlashTarget>(FlashTarget{self});
    compareFlashTimer = std::make_unique<TimerRecord>(
        layout().window(), int(kFlashPeriodMs),
        [](const std::shared_ptr<FlashTarget>& t) {
            if (const std::shared_ptr<qvlViewer> viewer = t->viewer.lock()) compareFlashTick(viewer);
        },
        target);
    // With the phase at false the first tick shows the second image and the next one the first
    // image again.
    compareFlashPhase = false;
    compareFlashTimer->start();
}

void qvlViewer::compareFlashTick(const std::shared_ptr<qvlViewer>& viewer)
{
    if (!viewer || !viewer->compareFlashTimer) return;
    viewer->layout().setImageShowMode(1, viewer->compareFlashPhase ? "showImage" : "showSecondImage");
    viewer->compareFlashPhase = !viewer->compareFlashPhase;
}

void qvlViewer::showCompareDifferences()
{
    // The flash has to stop first, or its next tick would overwrite the show mode set below.
    stopCompareFlash();
    layout().setSecondSource(1, 0);
    layout().setImageShowMode(1, "showDifferencesToSecondSource");
    setObjectAttribute("compareFlash", "selected", "false");
    setObjectAttribute("compareSimilar", "selected", "false");
}

void qvlViewer::showCompareSimilarities()
{
    stopCompareFlash();
    layout().setSecondSource(1, 0);
    layout().setImageShowMode(1, "showSimilaritiesWithSecondSource");
    setObjectAttribute("compareFlash", "selected", "false");
    setObjectAttribute("compareDifferent", "selected", "false");
}

void qvlViewer::clearCompareModes()
{
    // -1 takes the second source away again, where the compare modes pass 0.
    layout().setSecondSource(1, -1);
    layout().setImageShowMode(1, "showImage");
    setObjectAttribute("compareFlash", "selected", "false");
    setObjectAttribute("compareDifferent", "selected", "false");
    setObjectAttribute("compareSimilar", "selected", "false");
    stopCompareFlash();
}

void qvlViewer::setCompareDiffColor(const std::string& colour)
{
    // Set on image 1, the image whose show mode the compare methods change; the colour text is
    // passed on unparsed.
    layout().setImageEffectColor(1, "differences", colour);
}

void qvlViewer::setCompareSimilarColor(const std::string& colour)
{
    layout().setImageEffectColor(1, "similarities", colour);
}

void qvlViewer::goBack()
{
    // In a view mode other than "compare" this does nothing.
    if (viewMode == "compare") panels().leaveCompareMode();
}

// ---- booth --------------------------------------------------------------------

void qvlViewer::setBoothBright()
{
    debugPrint(stderr, "selectViewBoothHardcopyMode(true)\n");
    (void)sendCalibratorCommand("selectViewBoothHardcopyMode(true)");
    // The argument picks the button state: 0 dim, 1 bright, 2 proof. It follows the request,
    // because the result of sendCalibratorCommand() is discarded.
    setBoothButtons(1);
}

void qvlViewer::setBoothDim()
{
    debugPrint(stderr, "turnViewBoothOff()\n");
    (void)sendCalibratorCommand("turnViewBoothOff()");
    setBoothButtons(0);
}

void qvlViewer::setBoothProof()
{
    // The same command as in setBoothBright(), with false in place of true.
    debugPrint(stderr, "selectViewBoothHardcopyMode(false) = Proofing mode\n");
    (void)sendCalibratorCommand("selectViewBoothHardcopyMode(false)");
    setBoothButtons(2);
}

void qvlViewer::toggleUV()
{
    // Stays true when there is no toolbar group at all. With a toolbar the button's state decides,
    // or config.uvOn if the button is absent; the outcome is stored in config.uvOn and sent as 1
    // or 0.
    bool u = true;
    if (const std::shared_ptr<qvlUIGroup> toolbar = findUIGroup("toolbar")) {
        // A toolbar without the UV button (no booth right) keeps the setting.
        const std::shared_ptr<qvlUIObject> button = toolbar->getObject("boothUV");
        u = button ? button->getProperty("selected") == "true" : config.uvOn;
    }
    config.uvOn = u;
    debugPrint(stderr, "enableViewBoothUVMode(%d)\n", int(u));
    (void)sendCalibratorCommand("enableViewBoothUVMode(" + std::to_string(int(u)) + ")");
}

// ---- the toolbar's commands -----------------------------------------------------

// ---- measure ------------------------------------------------------------------

void qvlViewer::toggleMeasureNote()
{
    setObjectAttribute("measureUnits", "visible", "false");
    // The unit goes to the image's layer master before the note is started below. Without a
    // current image or master it stays in measureUnitName alone.
    if (layout().hasCurrentImage())
        if (const std::shared_ptr<qvlLayerMaster> master = layout().currentImageLayerMaster())
            master->setGlobalProperty("measurementsUnit", measureUnitName);
    if (getObjectAttribute("measureButton", "selected") == "true") {
        startImageAnnotation("measure", "tempExclusive", 255, 255, 255, 1.0f);
    } else {
        // The name must be the one given to startImageAnnotation() above, since it is how the
        // temporary note is found again.
        deleteCurrentImageNote("tempExclusive");
        endImageNoteEdit(nullptr);
    }
}

void qvlViewer::measureUnitsChanged(const std::string& unit)
{
    // Kept in the viewer as well, because toggleMeasureNote() passes it on whenever measuring is
    // switched on or off.
    measureUnitName = unit;
    setObjectAttribute("measureUnits", "visible", "false");
    setObjectAttribute("measureButton", "selected", "false");
    if (layout().hasCurrentImage())
        if (const std::shared_ptr<qvlLayerMaster> master = layout().currentImageLayerMaster())
            master->setGlobalProperty("measurementsUnit", unit);
    // toggleMeasureNote() reads this attribute, so it has to be set before the call. Choosing a
    // unit therefore starts measuring even if the button was off.
    setObjectAttribute("measureButton", "selected", "true");
    toggleMeasureNote();
}

} // namespace orvane
